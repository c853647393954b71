"""The sysop's own tools on a door folder, through the real program:
quillory --scores (the list, reset, remove NAME) under the lock calls take,
--init's notices about what is in the way and its closing steps, the
wrapper's choice of configuration file, and display files as today's ANSI
editors save them (a SAUCE record after a Ctrl-Z)."""

import fcntl
import os
import subprocess
import time

import pytest

import harness
from harness import CRLF, DATA, FAKETIME_LIB, MENU, QUICK, QUILLORY, TOP_TEN, Door, door_sys

PAGE_PROMPT = "Press <ENTER> to Continue or <E> to Exit"
PRESS_ENTER = "Press <ENTER> to Continue"
WRAPPER = DATA / "example" / "quillory.sh"

# A day of its own for the dated copy: the tools read the clock as calls do.
ON_THE_DAY = "@2026-03-14 10:00:00"


def score_file(places, bulletin="QUILLOR.BLT"):
    lines = [bulletin] + [f" {score} ,{name}" for score, name in places]
    lines += [" 0 ,NO NAME"] * (10 - len(places))
    return (CRLF.join(lines) + CRLF).encode()


def places_of(path):
    lines = path.read_bytes().decode().split(CRLF)
    return [(int(line.split(",")[0]), line.split(",", 1)[1]) for line in lines[1:11]]


def scores(folder, *args, faketime=ON_THE_DAY, timeout=30):
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=faketime, FAKETIME_NO_CACHE="1")
    return subprocess.run([QUILLORY, "--scores", *args], cwd=folder, env=env,
                          capture_output=True, text=True, timeout=timeout)


LISTED = [(300, "Ann Able"), (200, "Joe Cheat"), (100, "Cy Cole")]


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "QUILLOR.BUL").write_bytes(score_file(LISTED))
    return tmp_path


def test_scores_lists_the_top_ten(folder):
    done = scores(folder)
    assert done.returncode == 0, done.stderr
    rows = done.stdout.splitlines()
    assert rows[0] == "The top ten in QUILLOR.BUL:"
    assert len(rows) == 11
    assert rows[1].split() == ["1.", "Ann", "Able", "300"]
    assert rows[3].split() == ["3.", "Cy", "Cole", "100"]
    assert rows[10].split() == ["10.", "NO", "NAME", "0"]
    assert sorted(p.name for p in folder.iterdir()) == ["QUILLOR.BUL", "QUILLOR.LCK"]


@pytest.mark.parametrize("name", [["joe", "cheat"], ["JOE CHEAT"], [" Joe Cheat "]])
def test_scores_remove_takes_the_place_out_and_rewrites_the_bulletins(folder, name):
    done = scores(folder, "remove", *name)
    assert done.returncode == 0, done.stderr
    assert "from the top ten; the bulletins are rewritten" in done.stdout
    assert places_of(folder / "QUILLOR.BUL")[:3] == [(300, "Ann Able"), (100, "Cy Cole"),
                                                     (0, "NO NAME")]
    for bulletin in ("QUILLOR.BLT", "QUILLORG.BLT"):
        text = (folder / bulletin).read_bytes()
        assert b"Cy Cole" in text and b"Joe Cheat" not in text, bulletin
        assert b"03-14-2026" in text  # "Last updated" on the tool's day


def test_scores_remove_of_a_name_not_listed_changes_nothing(folder):
    before = (folder / "QUILLOR.BUL").read_bytes()
    done = scores(folder, "remove", "Nobody", "Here")
    assert done.returncode == 1
    assert 'no place in the top ten holds "Nobody Here"' in done.stderr
    assert (folder / "QUILLOR.BUL").read_bytes() == before
    assert not (folder / "QUILLOR.BLT").exists()


def test_scores_reset_keeps_the_old_file_as_a_dated_copy(folder):
    (folder / "QUILLOR.BUL").write_bytes(score_file(LISTED, bulletin="SCORES.TXT"))
    old = (folder / "QUILLOR.BUL").read_bytes()
    for copy in ("QUILLOR.BUL.2026-03-14", "QUILLOR.BUL.2026-03-14-2"):
        done = scores(folder, "reset")
        assert done.returncode == 0, done.stderr
        assert f"kept    {copy} (the old list)" in done.stdout.splitlines(), done.stdout
        assert places_of(folder / "QUILLOR.BUL") == [(0, "NO NAME")] * 10
        # Line 1, where the sysop keeps the bulletins, stays.
        assert (folder / "QUILLOR.BUL").read_bytes().startswith(b"SCORES.TXT\r\n")
        assert b"Ann Able" not in (folder / "SCORES.TXT").read_bytes()
        assert (folder / "SCORESG.TXT").exists()
    assert (folder / "QUILLOR.BUL.2026-03-14").read_bytes() == old


@pytest.mark.parametrize("args, code, message", [
    (["bogus"], 2, "--scores takes nothing (the list), reset, or remove NAME"),
    (["remove"], 2, "--scores takes nothing (the list), reset, or remove NAME"),
    (["reset", "now"], 2, "--scores takes nothing (the list), reset, or remove NAME"),
])
def test_scores_arguments_it_does_not_take(folder, args, code, message):
    before = (folder / "QUILLOR.BUL").read_bytes()
    done = scores(folder, *args)
    assert done.returncode == code
    assert message in done.stderr
    assert (folder / "QUILLOR.BUL").read_bytes() == before


@pytest.mark.parametrize("args", [[], ["reset"], ["remove", "Ann", "Able"]])
def test_scores_outside_a_door_folder_makes_no_files(tmp_path, args):
    done = scores(tmp_path, *args)
    assert done.returncode == 1
    assert "no QUILLOR.BUL here: run quillory --scores in the door folder" in done.stderr
    assert list(tmp_path.iterdir()) == []


def test_scores_wait_for_a_call_that_holds_the_lock(folder):
    """The tool takes the lock a call takes for its score: while another
    node holds it the tool waits (on its clock), then does its work; held
    beyond the wait, it fails and says so, changing nothing."""
    lock = open(folder / "QUILLOR.LCK", "a+")
    fcntl.flock(lock, fcntl.LOCK_EX)
    try:
        tool = subprocess.Popen([QUILLORY, "--scores", "remove", "Joe", "Cheat"], cwd=folder,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(0.5)
        assert tool.poll() is None, "the tool did not wait for the lock"
        assert b"Joe Cheat" in (folder / "QUILLOR.BUL").read_bytes()
    finally:
        fcntl.flock(lock, fcntl.LOCK_UN)
    out, err = tool.communicate(timeout=10)
    assert tool.returncode == 0, err
    assert b"Joe Cheat" not in (folder / "QUILLOR.BUL").read_bytes()

    fcntl.flock(lock, fcntl.LOCK_EX)
    try:
        before = (folder / "QUILLOR.BUL").read_bytes()
        # Ten seconds of the tool's clock pass in one at ten times the speed.
        done = scores(folder, "reset", faketime=ON_THE_DAY + " x10")
        assert done.returncode == 1
        assert "still locked by another node" in done.stderr
        assert (folder / "QUILLOR.BUL").read_bytes() == before
        assert not any(p.name.startswith("QUILLOR.BUL.") for p in folder.iterdir())
    finally:
        lock.close()


def test_a_call_enters_its_score_after_a_removal(folder, caller):
    """A score entered by a call lands on the list the tool left."""
    assert scores(folder, "remove", "Ann Able").returncode == 0
    door = Door(folder, caller, drop_text=door_sys(name="New Comer"), faketime=QUICK,
                files={"QUILLOR.BUL": (folder / "QUILLOR.BUL").read_bytes()})
    try:
        caller.reply(MENU, "q\r", timeout=15)
        caller.reply(TOP_TEN, "n", timeout=15)
        assert door.wait_exit() == 0
    finally:
        door.kill()
    names = [name for _, name in places_of(folder / "QUILLOR.BUL")]
    assert names[:2] == ["Joe Cheat", "Cy Cole"] and "Ann Able" not in names


# --init: what is in the way, and the steps after it.

def test_init_names_a_dangling_link_and_a_folder_in_the_way(tmp_path):
    node = tmp_path / "door"
    node.mkdir()
    os.symlink("/nonexistent/quest2.dat", node / "quest2.dat")
    (node / "open.dat").mkdir()
    (node / "MENU.DAT").write_bytes(b"mine\r\n")
    done = subprocess.run([QUILLORY, "--init", node], capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    out = done.stdout.splitlines()
    assert f"kept    {node}/quest2.dat (a symlink to /nonexistent/quest2.dat, which points " \
           "nowhere)" in out
    assert f"kept    {node}/open.dat (a folder)" in out
    assert f"kept    {node}/MENU.DAT (already there)" in out
    warnings = done.stderr.splitlines()
    assert warnings == [
        f"quillory: warning: {node}/open.dat is a folder: the door cannot read it as its file; "
        "remove it and run --init again to have the shipped one",
        f"quillory: warning: {node}/quest2.dat is a symlink to /nonexistent/quest2.dat, which "
        "points nowhere: the door cannot read it as its file; remove it and run --init again "
        "to have the shipped one",
    ]
    assert os.readlink(node / "quest2.dat") == "/nonexistent/quest2.dat"


def test_init_closes_with_the_steps_of_the_recipes(tmp_path):
    node = tmp_path / "door"
    done = subprocess.run([QUILLORY, "--init", node], capture_output=True, text=True, timeout=30)
    assert done.returncode == 0, done.stderr
    tail = done.stdout.splitlines()[-6:]
    assert tail[0] == "Next, as the recipes in the sysop's guide (SYSOP.md) do it:"
    assert tail[1] == f"  cp {DATA}/example/quillory.sh {node}/"
    assert tail[2] == f"  set DOOR={node} in {node}/quillory.sh"
    assert tail[3].startswith(f"  cp {node}/door.cfg {node}/node1.cfg ")
    assert tail[4] == f"and let the BBS run: {node}/quillory.sh NODE [LINE [CONFIG]]"
    assert tail[5] == f"Without the wrapper, the BBS starts the door in {node} with: " \
                      f"quillory {node}/door.cfg"
    guide = (harness.ROOT / "docs" / "SYSOP.md").read_text()
    assert "edit `DOOR=` in the copied `quillory.sh`" in guide
    assert "quillory.sh NODE [LINE [CONFIG]]" in guide


# The wrapper: which configuration file a BBS entry's arguments pick.

def wrapper(folder, *args, door=None):
    env = dict(os.environ, QUILLORY_DIR=str(door or folder), QUILLORY="echo")
    return subprocess.run(["sh", WRAPPER, *args], env=env, capture_output=True, text=True,
                          timeout=10)


@pytest.mark.parametrize("args, config, line", [
    (["3"], "node3.cfg", None),
    (["3", "stdio"], "node3.cfg", "stdio"),
    (["3", "fd:7", "door32"], "door32-node3.cfg", "fd:7"),
    (["3", "", "chain"], "chain-node3.cfg", None),
    (["3", "stdio", "wwiv.cfg"], "wwiv.cfg", "stdio"),
])
def test_wrapper_picks_the_configuration_file(tmp_path, args, config, line):
    probe = tmp_path / "probe.sh"
    probe.write_text('#!/bin/sh\necho "$1 ${VANTREL_LINE-unset} $PWD"\n')
    probe.chmod(0o755)
    env = dict(os.environ, QUILLORY_DIR=str(tmp_path), QUILLORY=str(probe))
    done = subprocess.run(["sh", WRAPPER, *args], env=env, capture_output=True, text=True,
                          timeout=10)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [f"{tmp_path}/{config}", line or "unset", str(tmp_path)]


@pytest.mark.parametrize("args, message", [
    (["3", "", "../etc/x.cfg"], "the third argument must be a drop-file type or a file name"),
    (["3", "", ".hidden.cfg"], "the third argument must be a drop-file type or a file name"),
    (["3", "", "-x"], "the third argument must be a drop-file type or a file name"),
    (["3", "", "a b"], "the third argument must be a drop-file type or a file name"),
    (["x3"], "the first argument must be the node number"),
])
def test_wrapper_refuses_arguments_that_name_no_file_of_the_door_folder(tmp_path, args, message):
    done = wrapper(tmp_path, *args)
    assert done.returncode == 1
    assert message in done.stderr
    assert done.stdout == ""


def test_wrapper_says_to_set_door_when_the_folder_is_not_there(tmp_path):
    done = wrapper(tmp_path, "1", door=tmp_path / "elsewhere")
    assert done.returncode == 1
    assert f"no door folder {tmp_path}/elsewhere: set DOOR= in" in done.stderr


# Display files as today's ANSI editors save them.

SAUCE = b"\x1aSAUCE00QUILLORY art                    Sysop" + b"\x1b[A" + b"\0" * 40 + b"\r\n"


def test_display_files_end_at_their_first_ctrl_z(start, caller):
    """The SAUCE record after the Ctrl-Z never reaches the caller: no arrow
    (the Ctrl-Z's glyph), no record, no cursor move of its own."""
    menu = (DATA / "MENU.DAT").read_bytes() + SAUCE
    help_text = (DATA / "HELP.DAT").read_bytes()
    # In the middle of a line, as some editors leave it, on the second page.
    lines = help_text.split(b"\r\n")
    lines[30] += SAUCE
    door = start(faketime=QUICK, files={"MENU.DAT": menu, "HELP.DAT": b"\r\n".join(lines)})
    caller.reply(MENU, "h\r", timeout=15)
    caller.reply(PAGE_PROMPT, "\r")
    caller.wait_row(23, PRESS_ENTER)
    caller.wait_behind(PRESS_ENTER)
    # The second page ends at the Ctrl-Z: line 31 of the file is its last.
    assert "then goes to the Top-Ten list" in caller.text()
    assert "TIME LIMITS" not in caller.text() and "Good luck!" not in caller.text()
    caller.type("\r")
    caller.reply(MENU, "q\r", timeout=15)
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0
    sent = caller.received_since(0)
    assert b"SAUCE00" not in sent and b"\x1a" not in sent
    assert "\u2192" not in caller.text()

