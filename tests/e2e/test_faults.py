"""Faults around the real door: files that cannot be written, a score file
another node holds, a missing user file, and many callers hanging up at once.
Whatever happens, the door ends (exit code 0, no hang) and every file it
shares with the BBS and the other nodes is the old one or the new one, whole."""

import concurrent.futures
import fcntl
import os
import pathlib
import random
import re
import resource
import shutil
import struct
import subprocess
import time

import pytest

from harness import CRLF, DATA, MENU, QUESTION, QUICK, QUILLORY, TOP_TEN, Caller, Door, door_sys, lines_of

SHARED = ("QUILLOR.BUL", "QUILLOR.BLT", "QUILLORG.BLT")


def start(folder, caller, door_cleanup, **kw):
    """A door on the quick clock: none of these faults is about real time."""
    kw.setdefault("faketime", QUICK)
    door = Door(folder, caller, drop_text=kw.pop("drop_text", door_sys()), **kw)
    door_cleanup.append(door)
    return door


def to_menu(caller, door):
    caller.wait_for(MENU, timeout=20, door=door)
    caller.wait_behind(MENU, timeout=20, door=door)


def limit_file_size(door, size):
    """ulimit -f for the running door, as a BBS may set it for its doors."""
    resource.prlimit(door.proc.pid, resource.RLIMIT_FSIZE, (size, size))


def error_log(folder):
    path = pathlib.Path(folder) / "VANTREL.ERR"
    return path.read_bytes().decode("cp437") if path.exists() else ""


def files_of(folder, names):
    return {n: (pathlib.Path(folder) / n).read_bytes() for n in names}


def left_over(folder):
    """Half-written replacements (.name.vantrel-pid-nonce.tmp) left in the folder."""
    return sorted(p.name for p in pathlib.Path(folder).rglob("*.tmp"))


def ends_within(door, seconds):
    """The door's exit code, or a failure when it is still running then."""
    return door.wait_exit(timeout=seconds)


ONE_QUESTION = {"quest1.dat": CRLF.join([
    "Which letter comes first?", "A) A", "B) B", "C) C", "D) D", "A", "Right!", "Wrong!",
]).encode("cp437") + CRLF.encode()}


def score_ten(caller, door):
    """From the menu, one right answer and back: a score the list takes."""
    caller.reply(MENU, "1\r", timeout=20, door=door)
    caller.reply(QUESTION, "a\r", timeout=20, door=door)
    to_menu(caller, door)


def old_top_ten():
    """The three top-ten files as an earlier call left them (bulletins of any
    14 lines will do: only their wholeness is looked at)."""
    score = "QUILLOR.BLT" + CRLF + " 50 ,Old Timer" + CRLF + ("0,NO NAME" + CRLF) * 9
    bulletin = "".join(f"old bulletin line {n}" + CRLF for n in range(1, 15))
    return {"QUILLOR.BUL": score.encode(), "QUILLOR.BLT": bulletin.encode(),
            "QUILLORG.BLT": bulletin.encode()}


def test_file_size_limit_during_the_top_ten_keeps_the_old_files(tmp_path, caller,
                                                                  door_cleanup):
    before = old_top_ten()
    door = start(tmp_path, caller, door_cleanup, files={**ONE_QUESTION, **before})
    to_menu(caller, door)
    score_ten(caller, door)
    # Room for the error log's line and nothing as large as a bulletin.
    limit_file_size(door, 200)
    caller.reply(MENU, "q\r", door=door)
    # Killed by SIGXFSZ, the door would end with -25 and no log line.
    assert ends_within(door, 20) == 0, door.diagnostics()
    assert TOP_TEN not in caller.text()  # the update failed: no list to offer
    assert files_of(tmp_path, SHARED) == before
    assert re.match(r"Vantrel: ERROR #  61  in Line \d+  ON ", error_log(tmp_path))
    # The error path writes nothing back: DOOR.SYS is as the BBS wrote it.
    assert door.untouched()
    assert left_over(tmp_path) == []


@pytest.fixture
def small_disk(tmp_path):
    """A folder on a disk of its own, 512 KiB of memory; a skip where this
    machine cannot mount one."""
    folder = tmp_path / "disk"
    folder.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k", "tmpfs", str(folder)],
                             capture_output=True)
    if mounted.returncode != 0:
        pytest.skip("cannot mount a small disk here: " + mounted.stderr.decode().strip())
    yield folder
    subprocess.run(["umount", "-l", str(folder)], check=True)


def fill(folder):
    """Writes a file until the disk has no room left."""
    fd = os.open(folder / "FILLER", os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(fd, b"\0" * 4096):
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


def test_full_disk_during_the_top_ten_keeps_the_old_files(small_disk, caller, door_cleanup):
    before = old_top_ten()
    door = start(small_disk, caller, door_cleanup, files={**ONE_QUESTION, **before})
    to_menu(caller, door)
    score_ten(caller, door)
    fill(small_disk)
    caller.reply(MENU, "q\r", door=door)
    assert ends_within(door, 20) == 0, door.diagnostics()
    assert TOP_TEN not in caller.text()
    assert files_of(small_disk, SHARED) == before
    # No room for the log's line either: no half of it.
    assert error_log(small_disk) == ""
    assert door.untouched()
    assert left_over(small_disk) == []


def test_file_size_limit_at_the_write_back_keeps_the_old_drop_file(tmp_path, caller,
                                                                   door_cleanup):
    door = start(tmp_path, caller, door_cleanup)
    to_menu(caller, door)
    limit_file_size(door, 100)
    caller.hang_up()
    assert ends_within(door, 10) == 0, door.diagnostics()
    assert door.untouched()
    assert "ERROR #  61 " in error_log(tmp_path)
    assert left_over(tmp_path) == []


def test_read_only_drop_file_stays_as_it_was(tmp_path, caller, door_cleanup):
    drop = tmp_path / "node1" / "DOOR.SYS"
    drop.parent.mkdir()
    drop.write_bytes(door_sys().encode("cp437"))
    os.chmod(drop, 0o444)
    door = start(tmp_path, caller, door_cleanup, drop="node1/DOOR.SYS", drop_text=None)
    to_menu(caller, door)
    caller.hang_up()
    assert ends_within(door, 10) == 0, door.diagnostics()
    assert drop.read_bytes() == door_sys().encode("cp437")
    assert os.stat(drop).st_mode & 0o777 == 0o444
    assert "ERROR #  70 " in error_log(tmp_path)


def make_unwritable(folder):
    """No file can be created, replaced or removed in the folder, not even by
    root; the undo, or a skip when this machine cannot do that."""
    if os.geteuid() != 0:
        os.chmod(folder, 0o555)
        return lambda: os.chmod(folder, 0o755)
    if shutil.which("chattr") is None or subprocess.run(
            ["chattr", "+i", str(folder)], capture_output=True).returncode != 0:
        pytest.skip("cannot make a folder unwritable for root here")
    return lambda: subprocess.run(["chattr", "-i", str(folder)], check=True)


def test_unwritable_folder_ends_the_call_clearly(tmp_path, caller, door_cleanup):
    door = start(tmp_path, caller, door_cleanup)
    to_menu(caller, door)
    names = sorted(os.listdir(tmp_path))
    undo = make_unwritable(tmp_path)
    try:
        caller.reply(MENU, "q\r", door=door)
        # The score file cannot be made: the error trap, whose log cannot be
        # written either, and the end of the program.
        assert ends_within(door, 20) == 0, door.diagnostics()
        assert sorted(os.listdir(tmp_path)) == names
        assert door.untouched()
    finally:
        undo()


def pcboard_sys(user_record=1):
    """A PCBOARD.SYS record: a caller at 9600 on COM1, user record 1."""
    rec = bytearray(b" " * 128)
    rec[0:12] = b"-1 0 0 0N-1Y"
    rec[18:23] = b" 9600"
    rec[23:25] = struct.pack("<h", user_record)
    rec[25:40] = b"MARTHA".ljust(15)
    rec[56:61] = b"10:00"
    rec[84:109] = b"MARTHA QUILL".ljust(25)
    rec[109:111] = struct.pack("<h", 45)
    rec[111] = 1
    rec[125] = ord("1")
    return bytes(rec)


def test_missing_user_file_ends_at_start_up(tmp_path, caller, door_cleanup):
    dat = "".join(("USERS" if n == 29 else f"line {n}") + CRLF for n in range(1, 31))
    files = {"PCBOARD.SYS": pcboard_sys(), "PCBOARD.DAT": dat.encode("cp437")}
    door = start(tmp_path, caller, door_cleanup, drop="PCBOARD.SYS", drop_text=None,
                 files=files)
    assert ends_within(door, 15) == 0, door.diagnostics()
    assert "ERROR #  53  in Line 52 " in error_log(tmp_path)
    assert door.file("PCBOARD.SYS") == pcboard_sys()
    assert MENU not in caller.text()


def test_score_file_held_by_another_node_fails_after_a_bounded_wait(tmp_path, caller,
                                                                     door_cleanup):
    # On a clock ten times fast: the door's ten seconds take one.
    door = start(tmp_path, caller, door_cleanup, faketime="+0 x10")
    to_menu(caller, door)
    with open(tmp_path / "QUILLOR.LCK", "w") as other_node:
        fcntl.flock(other_node, fcntl.LOCK_EX)
        caller.reply(MENU, "q\r", door=door)
        # The door waits ten seconds (one on the quick clock) for the other
        # node, then gives up.
        assert ends_within(door, 30) == 0, door.diagnostics()
    assert "ERROR #  70 " in error_log(tmp_path)
    assert not (tmp_path / "QUILLOR.BUL").exists()
    assert door.untouched()


# Many nodes in one folder, each caller hanging up at a random moment.

CALLS = 50
HANG_UP_LIMIT = 2.0  # seconds from the hang-up to the end of the door
STAGES = ("opening", "menu", "question", "delay", "display", "top-ten")


def node_files(folder, node):
    """Node n's configuration file and its DOOR.SYS in a folder of its own."""
    (folder / f"node{node}").mkdir()
    drop = f"node{node}/DOOR.SYS"
    (folder / drop).write_bytes(door_sys(name=f"Caller {node}").encode("cp437"))
    config = [drop, "Vantrel Test BBS", "Sam", "Sysop"]
    (folder / f"node{node}.cfg").write_bytes((CRLF.join(config) + CRLF).encode("cp437"))
    return f"node{node}.cfg"


def drive_to(stage, caller, door, rng):
    """Plays the call up to the moment of its hang-up."""
    if stage == "opening":
        caller.wait_raw(b"\x1b", timeout=30)
        time.sleep(rng.uniform(0, 2.5))
        return
    caller.wait_for(MENU, timeout=30, door=door)
    if stage == "menu":
        time.sleep(rng.uniform(0, 0.5))
    elif stage in ("question", "delay"):
        caller.reply(MENU, "1\r", timeout=30, door=door)
        caller.wait_for(QUESTION, timeout=30, door=door)
        if stage == "delay":
            caller.reply(QUESTION, rng.choice("abcd") + "\r", timeout=30, door=door)
            time.sleep(rng.uniform(0.1, 1.5))
        else:
            time.sleep(rng.uniform(0, 0.5))
    elif stage == "display":
        caller.reply(MENU, "h\r", timeout=30, door=door)
        time.sleep(rng.uniform(0, 1.5))
    elif stage == "top-ten":
        caller.reply(MENU, "q\r", timeout=30, door=door)
        caller.wait_for(TOP_TEN, timeout=30, door=door)
        time.sleep(rng.uniform(0, 0.5))


def one_call(folder, node, stage, seed):
    rng = random.Random(seed)
    time.sleep((node - 1) * 0.03)  # callers arrive over a second and a half, not all at once
    caller = Caller()
    door = None
    try:
        door = Door(folder, caller, data=False, args=[node_files(folder, node)])
        drive_to(stage, caller, door, rng)
        caller.hang_up()
        hung_up = time.monotonic()
        try:
            code = door.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return f"node {node} ({stage}): still running 30 s after the hang-up"
        took = time.monotonic() - hung_up
        if code != 0:
            return f"node {node} ({stage}): exit code {code}; {door.diagnostics()}"
        if took > HANG_UP_LIMIT:
            return f"node {node} ({stage}): ended {took:.2f} s after the hang-up"
        return None
    except AssertionError as e:
        return f"node {node} ({stage}): {e}"
    finally:
        caller.hang_up()
        if door is not None:
            door.kill()


def processes_in(folder):
    """Processes whose current directory is the folder."""
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/cwd") == str(folder):
                    found.append(int(pid))
            except OSError:
                pass
    return found


def check_score_file(folder):
    lines = lines_of((folder / "QUILLOR.BUL").read_bytes())
    assert len(lines) == 11 and lines[0] == "QUILLOR.BLT"
    for place in lines[1:]:
        assert re.fullmatch(r"[ -]\d+ ,.+", place), place
    for bulletin in ("QUILLOR.BLT", "QUILLORG.BLT"):
        assert len(lines_of((folder / bulletin).read_bytes())) == 14, bulletin


def test_fifty_calls_hung_up_at_random_moments(tmp_path):
    folder = tmp_path.resolve()
    for f in DATA.iterdir():
        if f.is_file():
            shutil.copy(f, folder / f.name)
    seed = int(os.environ.get("FAULTS_SEED", time.time_ns() % 1_000_000))
    # Shown with a failure, whichever check fails: FAULTS_SEED=n replays the run.
    print(f"FAULTS_SEED={seed}")
    rng = random.Random(seed)
    # Every stage at least twice, the rest at random.
    stages = list(STAGES) * 2 + [rng.choice(STAGES) for _ in range(CALLS - 2 * len(STAGES))]
    rng.shuffle(stages)
    with concurrent.futures.ThreadPoolExecutor(max_workers=CALLS) as pool:
        results = list(pool.map(lambda n: one_call(folder, n, stages[n - 1], seed * 100 + n),
                                range(1, CALLS + 1)))
    problems = [r for r in results if r]
    assert problems == [], f"seed {seed}:\n" + "\n".join(problems)

    assert processes_in(folder) == []
    with open(folder / "QUILLOR.LCK") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)  # nobody holds it
    assert left_over(folder) == []
    check_score_file(folder)
    assert error_log(folder) == ""
    for node in range(1, CALLS + 1):
        dump = subprocess.run([QUILLORY, "--dump-call", f"node{node}.cfg"], cwd=folder,
                              capture_output=True, text=True, timeout=10)
        assert dump.returncode == 0, f"node {node}: {dump.stderr}"
        assert f'"Caller {node}"' in dump.stdout
