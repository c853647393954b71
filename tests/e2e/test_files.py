"""What the real door does with the files a sysop names, whatever they are:
symlinks, device nodes, FIFOs, other users' files, closed folders, a full
disk, a killed writer's leftovers. The door never blocks, never swells,
never replaces what is not a regular file of its own, and never fails
without saying so on standard error.

Device nodes, FIFOs and other users' files are made here, in the test's own
folder (mknod, mkfifo, chown); the cases that need root to make them, or to
run the door as an ordinary user (setpriv), are skipped when not root."""

import dataclasses
import fcntl
import os
import pathlib
import resource
import shutil
import socket
import stat
import subprocess
import tempfile
import time
from typing import Callable

import pytest

import harness
from harness import (CRLF, MENU, NOBODY, OLD_MTIME, QUESTION, QUICK, QUILLORY, TOP_TEN, Door,
                     door_sys, lines_of, wait_until)
from test_faults import fill, small_disk  # noqa: F401 (a fixture)

ROOT = os.geteuid() == 0

ONE_QUESTION = CRLF.join([
    "Which letter comes first?", "A) A", "B) B", "C) C", "D) D", "A", "Right!", "Wrong!",
]).encode("cp437") + CRLF.encode()


def score_file(bulletin):
    """A score file whose line 1 names the bulletin, with one old score."""
    return ((bulletin + CRLF + " 50 ,Old Timer" + CRLF + ("0,NO NAME" + CRLF) * 9)
            .encode("cp437"))


def null_node(path):
    os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))


def zero_node(path):
    os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 5))


def huge_file(path):
    """A gigabyte that takes no room on the disk."""
    with open(path, "wb") as f:
        f.truncate(1 << 30)


def kind(path):
    """What the name is now, without following a symlink."""
    mode = os.lstat(path).st_mode
    for test, name in ((stat.S_ISLNK, "symlink"), (stat.S_ISCHR, "char device"),
                       (stat.S_ISFIFO, "fifo"), (stat.S_ISREG, "file"), (stat.S_ISDIR, "folder")):
        if test(mode):
            return name
    return "other"


def dead_pid():
    """The process id of a process that has ended."""
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def holds_open(pid, path):
    """Whether the process has the file open."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == str(path):
                return True
        except OSError:
            pass
    return False


def error_log(folder):
    path = pathlib.Path(folder) / "VANTREL.ERR"
    return path.read_bytes().decode("cp437") if path.exists() else ""


def stderr_of(door):
    door.stderr.seek(0)
    return door.stderr.read().decode("utf-8", "replace")


# What the caller does.

def to_menu(caller, door):
    caller.wait_behind(MENU, timeout=20, door=door)


def hang_up_at_menu(caller, door):
    to_menu(caller, door)
    caller.hang_up()
    assert door.wait_exit(timeout=10) == 0


def quit_with_a_score(caller, door):
    """One right answer, then quit: the top ten takes the score."""
    caller.reply(MENU, "1\r", timeout=20, door=door)
    caller.reply(QUESTION, "a\r", timeout=20, door=door)
    caller.reply(MENU, "q\r", timeout=20, door=door)
    caller.reply(TOP_TEN, "n", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0


def quit_into_an_error(caller, door):
    """Quit; the top ten fails and the error trap ends the call."""
    caller.reply(MENU, "q\r", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0
    assert TOP_TEN not in caller.text()


def question_file_error(caller, door):
    """Category 1 cannot be read: the error trap, well within a second of
    the door's own time (its banner waits two seconds for a key)."""
    caller.reply(MENU, "1\r", timeout=20, door=door)
    started = time.monotonic()
    assert door.wait_exit(timeout=10) == 0
    assert time.monotonic() - started < 3, "the door's 2 s banner, ten times fast, and no more"
    assert QUESTION not in caller.text()


def start_up_error(caller, door):
    assert door.wait_exit(timeout=10) == 0
    assert MENU not in caller.text()


def reported(door, folder, code, *words):
    """The error log's line and the file on standard error; the line in the
    log where it can be written."""
    err = stderr_of(door)
    assert f"Vantrel: ERROR #  {code}  in Line" in err, err
    for w in words:
        assert w in err, err


def max_rss_mib():
    return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024


# The cases. Each lays out its folder, plays the call and checks the files.

@dataclasses.dataclass
class Case:
    name: str
    lay_out: Callable  # (folder) -> Door keyword arguments
    play: Callable     # (caller, door)
    check: Callable    # (folder, door)
    needs_root: str = ""     # why, when the case needs root
    as_nobody: bool = False  # the door runs as an ordinary user
    faketime: str = QUICK  # none where the door runs as another user: faketime's
                          # shared memory would be root's


def symlinked_drop(folder):
    (folder / "bbs").mkdir()
    (folder / "bbs" / "DOOR.SYS").write_bytes(door_sys().encode("cp437"))
    os.utime(folder / "bbs" / "DOOR.SYS", (OLD_MTIME, OLD_MTIME))
    os.symlink("bbs/DOOR.SYS", folder / "DOOR.SYS")
    return {"drop_text": None}


def check_symlinked_drop(folder, door):
    assert kind(folder / "DOOR.SYS") == "symlink"
    target = folder / "bbs" / "DOOR.SYS"
    assert target.stat().st_mtime > OLD_MTIME, "the BBS's file was not written back"
    assert lines_of(target.read_bytes())[9] == "Jane Doe"
    assert sorted(os.listdir(folder / "bbs")) == ["DOOR.SYS"]


def symlinked_bulletins(folder):
    (folder / "bbs").mkdir()
    for name in ("TOPTEN.TXT", "TOPTENG.TXT"):
        (folder / "bbs" / name).write_bytes(b"old" + CRLF.encode())
    os.symlink("bbs/TOPTEN.TXT", folder / "QUILLOR.BLT")
    os.symlink("bbs/TOPTENG.TXT", folder / "QUILLORG.BLT")
    return {"files": {"quest1.dat": ONE_QUESTION, "QUILLOR.BUL": score_file("QUILLOR.BLT")}}


def check_symlinked_bulletins(folder, door):
    for link, target in (("QUILLOR.BLT", "TOPTEN.TXT"), ("QUILLORG.BLT", "TOPTENG.TXT")):
        assert kind(folder / link) == "symlink"
        assert len(lines_of((folder / "bbs" / target).read_bytes())) == 14, target
    assert "Jane Doe" in (folder / "bbs" / "TOPTEN.TXT").read_bytes().decode("cp437")
    assert sorted(os.listdir(folder / "bbs")) == ["TOPTEN.TXT", "TOPTENG.TXT"]


def null_bulletin(folder):
    null_node(folder / "null")
    return {"files": {"quest1.dat": ONE_QUESTION, "QUILLOR.BUL": score_file("null")}}


def check_null_bulletin(folder, door):
    st = os.lstat(folder / "null")
    assert stat.S_ISCHR(st.st_mode) and st.st_rdev == os.makedev(1, 3)
    assert sorted(p.name for p in folder.iterdir() if p.name.startswith("null")) == ["null"]
    assert lines_of((folder / "QUILLOR.BUL").read_bytes())[1:3] == [" 50 ,Old Timer",
                                                                     " 10 ,Jane Doe"]
    assert error_log(folder) == ""


def device_bulletin(make):
    def lay_out(folder):
        make(folder / "dev.BLT")
        return {"files": {"QUILLOR.BUL": score_file("dev.BLT")}}
    return lay_out


def check_device_bulletin(expected_kind):
    def check(folder, door):
        assert kind(folder / "dev.BLT") == expected_kind, "the device is left as it was"
        assert (folder / "QUILLOR.BUL").read_bytes() == score_file("dev.BLT")
        assert "ERROR #  68 " in error_log(folder)
        reported(door, folder, 68, "dev.BLT", "not a regular file")
        assert door.untouched()
    return check


def owned_drop(folder):
    drop = folder / "DOOR.SYS"
    drop.write_bytes(door_sys().encode("cp437"))
    os.utime(drop, (OLD_MTIME, OLD_MTIME))
    os.chown(drop, 12345, 23456)
    os.chmod(drop, 0o660)
    return {"drop_text": None}


def check_owned_drop(folder, door):
    st = os.stat(folder / "DOOR.SYS")
    assert (st.st_uid, st.st_gid, st.st_mode & 0o7777) == (12345, 23456, 0o660)
    assert door.written_back()[9] == "Jane Doe"


def closed_folder(folder):
    drop = folder / "DOOR.SYS"
    drop.write_bytes(door_sys().encode("cp437"))
    os.utime(drop, (OLD_MTIME, OLD_MTIME))
    os.chmod(drop, 0o666)
    return {"drop_text": None, "after": lambda: os.chmod(folder, 0o555)}


def check_closed_folder(folder, door):
    assert door.written_back()[9] == "Jane Doe", "rewritten in place"
    assert os.stat(folder / "DOOR.SYS").st_ino == door.drop_inode
    assert stderr_of(door) == ""


def question_device(make):
    def lay_out(folder):
        make(folder / "quest1.dat")
        return {"missing": ("quest1.dat",)}
    return lay_out


def check_question_error(code):
    def check(folder, door):
        assert f"ERROR #  {code} " in error_log(folder)
        reported(door, folder, code, "quest1.dat")
        assert max_rss_mib() < 256, "memory stays small"
    return check


def config_device(make):
    def lay_out(folder):
        make(folder / "node.cfg")
        return {"args": ["node.cfg"]}
    return lay_out


def check_config_error(code):
    def check(folder, door):
        reported(door, folder, code, f"{folder}/node.cfg: ")
        assert max_rss_mib() < 256
        assert door.untouched()
    return check


def stale_root_lock(folder):
    (folder / "QUILLOR.LCK").write_bytes(b"")
    os.chmod(folder / "QUILLOR.LCK", 0o644)  # root's, as a run as root left it
    drop = folder / "DOOR.SYS"
    drop.write_bytes(door_sys().encode("cp437"))
    os.utime(drop, (OLD_MTIME, OLD_MTIME))
    os.chmod(drop, 0o666)
    os.chmod(folder, 0o777)
    return {"drop_text": None, "files": {"quest1.dat": ONE_QUESTION}}


def check_stale_root_lock(folder, door):
    assert lines_of((folder / "QUILLOR.BUL").read_bytes())[1] == " 10 ,Jane Doe"
    assert os.stat(folder / "QUILLOR.BUL").st_uid == NOBODY
    assert error_log(folder) == "" and stderr_of(door) == ""


def roots_folder(folder):
    """The door's folder is root's and the door runs as nobody: nothing can
    be made there, the error log included."""
    drop = folder / "DOOR.SYS"
    drop.write_bytes(door_sys().encode("cp437"))
    os.utime(drop, (OLD_MTIME, OLD_MTIME))
    os.chmod(drop, 0o666)
    return {"drop_text": None}


def check_roots_folder(folder, door):
    assert not (folder / "VANTREL.ERR").exists()
    reported(door, folder, 70, f"{folder}/QUILLOR.LCK: Permission denied",
             "the right to create files in its folder",
             f"the error log {folder}/VANTREL.ERR cannot be written: Permission denied")
    assert door.untouched()


def leftovers(folder):
    pid = dead_pid()
    names = [f".DOOR.SYS.vantrel-{pid}-00000123.tmp", f".QUILLOR.BUL.vantrel-{pid}-00000456.tmp",
             f".QUILLOR.BLT.vantrel-{pid}-00000789.tmp", f".QUILLORG.BLT.vantrel-{pid}-00000012.tmp"]
    files = {n: b"half a file" for n in names}
    files.update({"quest1.dat": ONE_QUESTION, "QUILLOR.BUL": score_file("QUILLOR.BLT")})
    return {"files": files}


def check_leftovers(folder, door):
    assert sorted(p.name for p in folder.glob("*.tmp")) == []
    assert door.written_back()[9] == "Jane Doe"


CASES = [
    Case("symlinked drop file", symlinked_drop, hang_up_at_menu, check_symlinked_drop),
    Case("symlinked bulletins", symlinked_bulletins, quit_with_a_score, check_symlinked_bulletins),
    Case("the null device as bulletin", null_bulletin, quit_with_a_score, check_null_bulletin,
         needs_root="mknod"),
    Case("another device as bulletin", device_bulletin(zero_node), quit_into_an_error,
         check_device_bulletin("char device"), needs_root="mknod"),
    Case("FIFO as bulletin", device_bulletin(os.mkfifo), quit_into_an_error,
         check_device_bulletin("fifo")),
    Case("owner and mode kept", owned_drop, hang_up_at_menu, check_owned_drop,
         needs_root="chown to another user"),
    Case("closed folder, writable file", closed_folder, hang_up_at_menu, check_closed_folder,
         needs_root="setpriv", as_nobody=True, faketime=None),
    Case("a zero device as question file", question_device(zero_node), question_file_error,
         check_question_error(68), needs_root="mknod"),
    Case("a question file of a gigabyte", question_device(huge_file), question_file_error,
         check_question_error(62)),
    Case("FIFO as question file", question_device(os.mkfifo), question_file_error,
         check_question_error(68)),
    Case("a zero device as configuration file", config_device(zero_node), start_up_error,
         check_config_error(68), needs_root="mknod"),
    Case("FIFO as configuration file", config_device(os.mkfifo), start_up_error,
         check_config_error(68)),
    Case("root's stale lock, door as another user", stale_root_lock, quit_with_a_score,
         check_stale_root_lock, needs_root="setpriv", as_nobody=True, faketime=None),
    Case("a killed writer's leftovers", leftovers, quit_with_a_score, check_leftovers),
    Case("door as nobody in root's folder: errors on standard error", roots_folder,
         quit_into_an_error, check_roots_folder, needs_root="setpriv", as_nobody=True,
         faketime=None),
]


@pytest.fixture
def open_folder():
    """A scratch folder an ordinary user can reach (pytest's own are root's
    alone), removed afterwards."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="quillory-files-"))
    os.chmod(folder, 0o755)
    yield folder
    os.chmod(folder, 0o755)
    shutil.rmtree(folder, ignore_errors=True)


def as_nobody(folder, monkeypatch, caller):
    """Runs the door through setpriv as user and group nobody."""
    wrapper = folder.parent / (folder.name + "-as-nobody")
    wrapper.write_text(f"#!/bin/sh\nexec setpriv --reuid={NOBODY} --regid={NOBODY} "
                       f"--clear-groups {QUILLORY} \"$@\"\n")
    os.chmod(wrapper, 0o755)
    os.chmod(caller.slave_path, 0o666)  # the test's own pseudo-terminal
    monkeypatch.setattr(harness, "QUILLORY", str(wrapper))
    return wrapper


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_strange_files(case, open_folder, caller, door_cleanup, monkeypatch):
    if case.needs_root and not ROOT:
        pytest.skip(f"needs root ({case.needs_root}): run the tests as root for this case")
    folder = open_folder
    kw = case.lay_out(folder)
    after = kw.pop("after", None)
    wrapper = as_nobody(folder, monkeypatch, caller) if case.as_nobody else None
    try:
        kw.setdefault("drop_text", door_sys())
        door = Door(folder, caller, faketime=case.faketime, **kw)
        door_cleanup.append(door)
        door.drop_inode = os.stat(folder / "DOOR.SYS").st_ino if (folder / "DOOR.SYS").exists() \
            else None
        if after:
            after()
        case.play(caller, door)
        case.check(folder, door)
    finally:
        if wrapper:
            wrapper.unlink()


@pytest.mark.parametrize("make", [zero_node, os.mkfifo], ids=["zero device", "FIFO"])
def test_check_refuses_a_device_at_once(open_folder, make):
    if make is zero_node and not ROOT:
        pytest.skip("needs root (mknod): run the tests as root for this case")
    path = open_folder / "quest9.dat"
    make(path)
    done = subprocess.run([QUILLORY, "--check", str(path)], capture_output=True, text=True,
                          timeout=5)
    assert done.returncode != 0
    assert f"{path}: cannot be read: " in done.stdout + done.stderr
    assert max_rss_mib() < 256


def test_hang_up_while_another_node_holds_the_lock_ends_the_call_at_once(open_folder, caller,
                                                                         door_cleanup):
    door = Door(open_folder, caller, drop_text=door_sys())
    door_cleanup.append(door)
    with open(open_folder / "QUILLOR.LCK", "w") as other_node:
        fcntl.flock(other_node, fcntl.LOCK_EX)
        caller.reply(MENU, "q\r", timeout=20, door=door)
        # The door has the lock file open and tries it again and again.
        wait_until(lambda: holds_open(door.pid, open_folder / "QUILLOR.LCK"), 20,
                   "the door waiting for the lock", door.report, door.exited)
        caller.hang_up()
        hung_up = time.monotonic()
        assert door.wait_exit(timeout=10) == 0
        assert time.monotonic() - hung_up < 2, "the wait ended with the hang-up"
    assert door.written_back()[9] == "Jane Doe"
    assert error_log(open_folder) == ""


def test_full_disk_puts_the_error_on_standard_error(small_disk, caller, door_cleanup):
    door = Door(small_disk, caller, drop_text=door_sys(), faketime=QUICK)
    door_cleanup.append(door)
    to_menu(caller, door)
    fill(small_disk)
    caller.reply(MENU, "q\r", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0
    err = stderr_of(door)
    assert "Vantrel: ERROR #  61  in Line" in err, err
    assert f"the error log {small_disk}/VANTREL.ERR cannot be written: No space left" in err, err


def test_an_error_reaches_the_system_log_as_quillory(open_folder):
    """In a mount namespace of its own, /dev/log is the test's socket: the
    door's syslog(3) line arrives there, with the error log's text."""
    if not ROOT or shutil.which("unshare") is None:
        pytest.skip("needs root and unshare for a /dev/log of the test's own")
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log_socket = open_folder / "log.sock"
    listener.bind(str(log_socket))
    listener.settimeout(15)
    os.mkfifo(open_folder / "node.cfg")
    # The namespace's device folder is an empty tmpfs holding only the log:
    # the door ends at start-up (its configuration is a FIFO) and needs no other.
    script = (f"mount -t tmpfs tmpfs /dev && "
              f"ln -s {log_socket} /dev/log && exec {QUILLORY} node.cfg")
    door = subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", script],
                            cwd=open_folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=dict(os.environ, VANTREL_HEADLESS="1"))
    try:
        message = listener.recv(4096).decode("utf-8", "replace")
        _, err = door.communicate(timeout=15)
    finally:
        if door.poll() is None:
            door.kill()
            door.wait()
        listener.close()
    if "mount" in err.decode() and door.returncode != 0:
        pytest.skip("cannot make a mount namespace here: " + err.decode().strip())
    assert door.returncode == 0
    assert "quillory[" in message, message
    assert "Vantrel: ERROR #  68  in Line 0  ON " in message, message
    assert f"{open_folder}/node.cfg: not a regular file" in message, message


def test_at_the_sysops_terminal_the_error_shows_once_the_door_gives_it_back(open_folder,
                                                                             caller,
                                                                             door_cleanup):
    """Written while the door draws the sysop's screen, the line would be lost
    in it; it comes when the terminal is the sysop's again."""
    os.mkfifo(open_folder / "quest1.dat")
    door = Door(open_folder, caller, drop_text=door_sys(), missing=("quest1.dat",),
                faketime=QUICK, sysop=True)
    door_cleanup.append(door)
    caller.reply(MENU, "1\r", timeout=20, door=door)
    assert door.wait_exit(timeout=20) == 0
    line = "Vantrel: ERROR #  68  in Line 0  ON 03-14-2026 AT 10:00:"
    reason = f": {open_folder}/quest1.dat: not a regular file"

    def shown():  # the pane's rows and history, wrapped lines joined
        pane = door.sysop._tmux("capture-pane", "-p", "-J", "-S", "-100", "-t", "door")
        return any(row.startswith(line) and row.rstrip().endswith(reason + " (a device, FIFO or "
                                                                  "socket)")
                   for row in pane.split("\n"))
    wait_until(shown, 10, "the error's line on the sysop's terminal", door.report)
