"""The door's own safety around the files it writes, through the real program:
a lock another user holds on the error log never stops a node; run as root
in a folder of the BBS user, the door writes nothing that user could not
(each trick is refused, its target untouched); a drop file with the longest
name a file can have is written back; files shaped like temporaries that the
door did not leave are kept.

The other user is nobody; every target and lock holder is made here, in the
test's own folders. The root cases are skipped when the tests do not run as
root."""

import dataclasses
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
from typing import Callable

import pytest

from harness import (CRLF, MENU, NOBODY, OLD_MTIME, QUESTION, QUICK, TOP_TEN, Door, door_sys,
                     lines_of, wait_until)

ROOT = os.geteuid() == 0

ONE_QUESTION = CRLF.join([
    "Which letter comes first?", "A) A", "B) B", "C) C", "D) D", "A", "Right!", "Wrong!",
]).encode("cp437") + CRLF.encode()


def scratch(owner=None):
    """A folder in /tmp an ordinary user can reach, given to `owner`."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="quillory-safety-"))
    os.chmod(folder, 0o755)
    if owner is not None:
        os.chown(folder, owner, owner)
    return folder


@pytest.fixture
def folders():
    made = []

    def make(owner=None):
        made.append(scratch(owner))
        return made[-1]
    yield make
    for folder in made:
        shutil.rmtree(folder, ignore_errors=True)


def error_log(folder):
    path = pathlib.Path(folder) / "VANTREL.ERR"
    return path.read_bytes().decode("cp437") if path.exists() else ""


def stderr_of(door):
    door.stderr.seek(0)
    return door.stderr.read().decode("utf-8", "replace")


def score_file(bulletin):
    return ((bulletin + CRLF + " 50 ,Old Timer" + CRLF + ("0,NO NAME" + CRLF) * 9)
            .encode("cp437"))


# A lock on the error log, held by another user.

class LogLocker:
    """A process of nobody's holding a shared lock on the file, as
    `flock -s VANTREL.ERR sleep 60` does; ended by the test."""

    def __init__(self, path):
        code = ("import fcntl, sys, time\n"
                "f = open(sys.argv[1])\n"
                "fcntl.flock(f, fcntl.LOCK_SH)\n"
                "print('held', flush=True)\n"
                "time.sleep(120)\n")
        command = [sys.executable, "-c", code, str(path)]
        if ROOT:
            command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                       *command]
        self.proc = subprocess.Popen(command, stdout=subprocess.PIPE)
        assert self.proc.stdout.readline() == b"held\n", "the lock holder did not start"

    def holding(self):
        return self.proc.poll() is None

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def ends_by_itself(caller, door):
    pass


def sigterm(caller, door):
    door.signal(signal.SIGTERM)


def hang_up(caller, door):
    caller.hang_up()


@pytest.mark.parametrize("end", [ends_by_itself, sigterm, hang_up],
                         ids=["by itself", "SIGTERM", "hang-up"])
def test_a_lock_on_the_error_log_never_stops_the_node(end, folders, caller, door_cleanup):
    folder = folders()
    log = folder / "VANTREL.ERR"
    log.write_bytes(b"")
    os.chmod(log, 0o644)
    locker = LogLocker(log)
    try:
        # Category 1's question file is a FIFO: error 68 and the log.
        os.mkfifo(folder / "quest1.dat")
        door = Door(folder, caller, drop_text=door_sys(), missing=("quest1.dat",), faketime=QUICK)
        door_cleanup.append(door)
        caller.reply(MENU, "1\r", timeout=20, door=door)
        # The report comes just before the log's line: the door is at the
        # append, where a waiting lock would hold it for good.
        wait_until(lambda: "ERROR #  68 " in stderr_of(door), 10, "the error's report",
                   door.report, door.exited)
        end(caller, door)
        assert door.wait_exit(timeout=10) == 0, door.report()
        assert locker.holding(), "the lock was held all along"
    finally:
        locker.end()
    assert "Vantrel: ERROR #  68  in Line" in error_log(folder)
    assert error_log(folder).endswith(CRLF)
    assert door.untouched()


# Run as root in the BBS user's folder: each trick the user can play there.

@dataclasses.dataclass
class Trick:
    name: str
    lay_out: Callable  # (door folder, root's folder) -> Door keyword arguments
    play: Callable     # (caller, door, door folder, root's folder)
    code: int          # the error the refusal ends the call with
    words: str         # what standard error says about it, beside the file's name
    kept: Callable = None  # (door folder) -> files of the door folder that must not change


def roots_files(roots):
    """Everything in root's folder: names, contents, owners."""
    return {p.name: (p.read_bytes(), os.lstat(p).st_uid) for p in sorted(roots.iterdir())}


def users_link(target, link):
    os.symlink(target, link)
    os.lchown(link, NOBODY, NOBODY)


def users_file(path, content):
    path.write_bytes(content)
    os.chown(path, NOBODY, NOBODY)


def with_question(door_dir, extra=None):
    users_file(door_dir / "quest1.dat", ONE_QUESTION)
    return {"missing": ("quest1.dat",), **(extra or {})}


def drop_linked_during_the_call(door_dir, roots):
    return with_question(door_dir)


def link_drop_then_hang_up(caller, door, door_dir, roots):
    caller.wait_behind(MENU, timeout=20, door=door)
    (door_dir / "DOOR.SYS").unlink()
    users_link(roots / "shadow", door_dir / "DOOR.SYS")
    caller.hang_up()
    assert door.wait_exit(timeout=10) == 0


def quit_with_a_score(caller, door, door_dir, roots):
    caller.reply(MENU, "1\r", timeout=20, door=door)
    caller.reply(QUESTION, "a\r", timeout=20, door=door)
    caller.reply(MENU, "q\r", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0
    assert TOP_TEN not in caller.text()


def question_error(caller, door, door_dir, roots):
    caller.reply(MENU, "1\r", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0


def bulletin_in_line_one(name):
    def lay_out(door_dir, roots):
        users_file(door_dir / "QUILLOR.BUL", score_file(str(roots / name)))
        return with_question(door_dir)
    return lay_out


def ansi_bulletin_linked(door_dir, roots):
    users_file(door_dir / "QUILLOR.BUL", score_file("TOP.BLT"))
    users_file(door_dir / "TOP.BLT", b"the old bulletin" + CRLF.encode())
    users_link(roots / "made.conf", door_dir / "TOPG.BLT")
    return with_question(door_dir)


def lock_file_linked(door_dir, roots):
    users_link(roots / "made.lck", door_dir / "QUILLOR.LCK")
    return with_question(door_dir)


def error_log_linked(door_dir, roots):
    users_link(roots / "shadow", door_dir / "VANTREL.ERR")
    os.mkfifo(door_dir / "quest1.dat")
    os.chown(door_dir / "quest1.dat", NOBODY, NOBODY)
    return {"missing": ("quest1.dat",)}


def kept_score_and_bulletin(door_dir):
    return ["QUILLOR.BUL", "TOP.BLT"]


TRICKS = [
    Trick("DOOR.SYS linked to root's file during the call", drop_linked_during_the_call,
          link_drop_then_hang_up, 70, "DOOR.SYS: Permission denied"),
    Trick("line 1 names root's file", bulletin_in_line_one("shadow"), quit_with_a_score, 70,
          "shadow: Permission denied"),
    Trick("line 1 names a new file in root's folder", bulletin_in_line_one("made.conf"),
          quit_with_a_score, 70, "made.conf: Permission denied"),
    Trick("the ANSI bulletin beside it a link into root's folder", ansi_bulletin_linked,
          quit_with_a_score, 70, "TOPG.BLT: Permission denied", kept_score_and_bulletin),
    Trick("a dangling QUILLOR.LCK link", lock_file_linked, quit_with_a_score, 70,
          "QUILLOR.LCK: Permission denied"),
    Trick("VANTREL.ERR linked to root's file", error_log_linked, question_error, 68,
          "VANTREL.ERR cannot be written: Permission denied"),
]


@pytest.mark.parametrize("trick", TRICKS, ids=[t.name for t in TRICKS])
def test_run_as_root_the_door_writes_nothing_the_folders_owner_could_not(trick, folders, caller,
                                                                        door_cleanup):
    if not ROOT:
        pytest.skip("needs root: only a door run as root could write what its user cannot")
    door_dir = folders(NOBODY)
    roots = folders()
    (roots / "shadow").write_bytes(b"root:*:20000:0:99999:7:::\n")
    os.chmod(roots / "shadow", 0o644)
    before = roots_files(roots)
    users_file(door_dir / "DOOR.SYS", door_sys().encode("cp437"))
    os.utime(door_dir / "DOOR.SYS", (OLD_MTIME, OLD_MTIME))
    kw = trick.lay_out(door_dir, roots)
    kept = {n: (door_dir / n).read_bytes() for n in (trick.kept(door_dir) if trick.kept else [])}
    door = Door(door_dir, caller, drop_text=None, faketime=QUICK, **kw)
    door_cleanup.append(door)
    trick.play(caller, door, door_dir, roots)
    assert roots_files(roots) == before, "root's folder is as it was"
    err = stderr_of(door)
    assert f"Vantrel: ERROR #  {trick.code}  in Line" in err, err
    assert trick.words in err, err
    assert "runs as root" in err, err
    for name, content in kept.items():
        assert (door_dir / name).read_bytes() == content, f"{name} was put back"


def test_run_as_root_the_users_own_links_still_work(folders, caller, door_cleanup):
    if not ROOT:
        pytest.skip("needs root: the case is a door run as root")
    door_dir = folders(NOBODY)
    node = door_dir / "node1"
    node.mkdir()
    os.chown(node, NOBODY, NOBODY)
    users_file(node / "DOOR.SYS", door_sys().encode("cp437"))
    os.utime(node / "DOOR.SYS", (OLD_MTIME, OLD_MTIME))
    users_link("node1/DOOR.SYS", door_dir / "DOOR.SYS")
    users_link("node1/TOP.BLT", door_dir / "QUILLOR.BLT")
    users_file(door_dir / "QUILLOR.BUL", score_file("QUILLOR.BLT"))
    kw = with_question(door_dir)
    door = Door(door_dir, caller, drop_text=None, faketime=QUICK, **kw)
    door_cleanup.append(door)
    caller.reply(MENU, "1\r", timeout=20, door=door)
    caller.reply(QUESTION, "a\r", timeout=20, door=door)
    caller.reply(MENU, "q\r", timeout=20, door=door)
    caller.reply(TOP_TEN, "n", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0, door.report()
    assert lines_of((node / "DOOR.SYS").read_bytes())[9] == "Jane Doe"
    assert (node / "DOOR.SYS").stat().st_mtime > OLD_MTIME
    assert "Jane Doe" in (node / "TOP.BLT").read_bytes().decode("cp437")
    for path in (node / "DOOR.SYS", node / "TOP.BLT", door_dir / "QUILLOR.BUL",
                 door_dir / "QUILLORG.BLT"):
        assert os.stat(path).st_uid == NOBODY, path
    assert error_log(door_dir) == "" and stderr_of(door) == ""


# Names.

def test_a_drop_file_with_the_longest_name_is_written_back(folders, caller, door_cleanup):
    folder = folders()
    name = "N" * (255 - len("DOOR.SYS")) + "DOOR.SYS"
    door = Door(folder, caller, drop=name, drop_text=door_sys(), faketime=QUICK)
    door_cleanup.append(door)
    caller.wait_behind(MENU, timeout=20, door=door)
    caller.hang_up()
    assert door.wait_exit(timeout=10) == 0
    assert door.written_back()[9] == "Jane Doe"
    assert error_log(folder) == ""
    assert [p.name for p in folder.iterdir() if p.name.endswith(".tmp")] == []


def dead_pid():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def test_files_shaped_like_temporaries_that_the_door_did_not_leave_are_kept(folders, caller,
                                                                           door_cleanup):
    folder = folders()
    pid = dead_pid()
    own = f".QUILLOR.BUL.vantrel-{pid}-0000abcd.tmp"  # a killed node's, the one to go
    forged = {
        "QUILLOR.BUL.2024.12.tmp": "file",        # the sysop's dated copy
        f"DOOR.SYS.{pid}.123.tmp": "file",        # the door's former shape
        f".DOOR.SYS.vantrel-{pid}-00000001.tmp": "symlink",
        f".QUILLOR.BLT.vantrel-{pid}-00000002.tmp": "second link",
        f".QUILLORG.BLT.vantrel-{pid}-00000003.tmp": "another user's" if ROOT else "file",
    }
    (folder / "notes.txt").write_bytes(b"the sysop's notes\n")
    for name, what in forged.items():
        path = folder / name
        if what == "symlink":
            os.symlink("notes.txt", path)
        elif what == "second link":
            os.link(folder / "notes.txt", path)
        else:
            path.write_bytes(b"the sysop's\n")
            if what == "another user's":
                os.chown(path, NOBODY, NOBODY)
    (folder / own).write_bytes(b"half a score file")
    files = {"quest1.dat": ONE_QUESTION, "QUILLOR.BUL": score_file("QUILLOR.BLT")}
    door = Door(folder, caller, drop_text=door_sys(), faketime=QUICK, files=files)
    door_cleanup.append(door)
    caller.reply(MENU, "1\r", timeout=20, door=door)
    caller.reply(QUESTION, "a\r", timeout=20, door=door)
    caller.reply(MENU, "q\r", timeout=20, door=door)
    caller.reply(TOP_TEN, "n", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0, door.report()
    names = {p.name for p in folder.iterdir()}
    assert own not in names, "the killed node's temporary goes"
    for name in forged:
        assert name in names, f"{name} was removed"
    assert (folder / "notes.txt").read_bytes() == b"the sysop's notes\n"
    assert door.written_back()[9] == "Jane Doe"
    assert lines_of((folder / "QUILLOR.BUL").read_bytes())[2] == " 10 ,Jane Doe"
