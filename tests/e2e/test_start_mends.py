"""Start-up as real BBSes and sysops meet it: the error report kept off the
caller's line (a BBS that gives the door the caller's terminal or socket as
standard error too), drop files that are no regular file, LOCAL inside a
path, a stdio line that carries no caller, a sysop terminal the screen
cannot be drawn on, a question file cut inside a record, and files named as
found on disk. Each case runs the real door.

The system log is read from a private /dev/log: the door runs in a mount
namespace of its own (unshare -m) in which /dev is a small tmpfs holding the
few nodes a door needs and, as /dev/log, a datagram socket of the test. So
the report's way into syslog is the door's real one (glibc's syslog on
/dev/log), and the machine's own /dev and system log are never touched."""

import json
import os
import pathlib
import shutil
import socket
import stat
import subprocess
import tempfile

import pytest

import harness
from harness import CRLF, DATA, MENU, QUESTION, QUESTIONS, QUICK, QUILLORY, TOP_TEN, Caller, Door, door_sys
from test_door32 import TelnetCaller


# Runs the command ("$@") with a private /dev: the real one stays reachable
# under $1/dev for the nodes bound in, and $1/log.sock becomes /dev/log.
PRIVATE_DEV = r"""
set -e
root=$1; shift
mkdir -p "$root/dev"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o size=64k tmpfs /dev
mkdir /dev/pts
mount --rbind "$root/dev/pts" /dev/pts
for n in null zero tty urandom ptmx; do touch /dev/$n; mount --bind "$root/dev/$n" /dev/$n; done
touch /dev/log
mount --bind "$root/log.sock" /dev/log
exec "$@"
"""


def private_dev_works():
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return False
    done = subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                          capture_output=True, timeout=10)
    return done.returncode == 0


needs_private_dev = pytest.mark.skipif(
    not private_dev_works(), reason="needs root and unshare -m for a private /dev/log")


class PrivateSyslog:
    """A datagram socket that the door, run through `wrap`, has as /dev/log."""

    def __init__(self):
        # A socket's path must be short: a folder of its own in /tmp.
        self.root = tempfile.mkdtemp(prefix="qlog-")
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(os.path.join(self.root, "log.sock"))
        self.sock.setblocking(False)
        self.seen = []

    def wrap(self, command):
        return ["unshare", "-m", "--propagation", "private", "sh", "-c", PRIVATE_DEV, "sh",
                self.root, *command]

    def messages(self):
        """Every line the door has logged so far."""
        while True:
            try:
                self.seen.append(self.sock.recv(65536).decode("utf-8", "replace"))
            except BlockingIOError:
                return self.seen

    def wait_for(self, text):
        harness.wait_until(lambda: any(text in m for m in self.messages()), 5,
                           f"{text!r} in the system log", lambda: "\n".join(self.seen))

    def close(self):
        self.sock.close()
        shutil.rmtree(self.root, ignore_errors=True)


class StdioDoor(Door):
    """The door with standard input, output and error as a BBS hands them
    over, run as `command` (the door's own by default). Waiting and the kill
    come from the harness's Door."""

    def __init__(self, folder, stdin, stdout, stderr, env, files=None, drop_text=None,
                 wrap=lambda cmd: cmd, args=("door.cfg",), missing=()):
        self.dir = pathlib.Path(folder)
        self.caller = None
        self.sysop = None
        self.drop = "DOOR.SYS"
        for f in DATA.iterdir():
            if f.is_file() and f.name not in missing:
                shutil.copy(f, self.dir / f.name)
        for name, content in (files or {}).items():
            (self.dir / name).write_bytes(content)
        if drop_text is not None:
            (self.dir / "DOOR.SYS").write_bytes(drop_text.encode("cp437"))
        (self.dir / "door.cfg").write_bytes(
            (CRLF.join(["DOOR.SYS", "Vantrel Test BBS", "Sam", "Sysop"]) + CRLF).encode())
        full_env = {k: v for k, v in os.environ.items() if k != "VANTREL_LINE"}
        full_env.update({"VANTREL_HEADLESS": "1", "TERM": "xterm", "LANG": "C.UTF-8"}, **env)
        self.stderr = stderr if stderr is not None else tempfile.TemporaryFile()
        self.proc = subprocess.Popen(wrap([QUILLORY, *args]), cwd=self.dir, env=full_env,
                                     stdin=stdin, stdout=stdout, stderr=self.stderr)
        self.pid = self.proc.pid

    def report(self):
        log = self.dir / "VANTREL.ERR"
        return f"VANTREL.ERR: {log.read_text() if log.exists() else '(none)'}"


def damaged_door_sys():
    return CRLF.join(door_sys().split(CRLF)[:12]) + CRLF  # ends before line 19


def error_log(folder):
    path = pathlib.Path(folder) / "VANTREL.ERR"
    return path.read_text() if path.exists() else ""


# --- the report and the caller's line --------------------------------------

@needs_private_dev
@pytest.mark.parametrize("case", ["damaged drop file", "missing question file"])
def test_a_report_never_reaches_the_caller_on_the_pty_that_is_standard_error(tmp_path, case):
    # WWIV's STDIO chains, ENiGMA's standard I/O: the caller's pseudo-terminal
    # is the door's standard input, output and error.
    caller = Caller()
    log = PrivateSyslog()
    door = None
    try:
        damaged = case == "damaged drop file"
        door = StdioDoor(tmp_path, caller.slave, caller.slave, caller.slave,
                         {"VANTREL_LINE": "stdio"}, wrap=log.wrap,
                         drop_text=damaged_door_sys() if damaged else door_sys(),
                         missing=() if damaged else ("quest1.dat",))
        if not damaged:
            caller.door = door
            caller.reply(MENU, "1\r", timeout=15)
        assert door.wait_exit(timeout=15) == 0
        code, part = ("62", "GETSYS") if damaged else ("53", "GAME")
        assert f"ERROR #  {code} " in error_log(tmp_path)
        log.wait_for(f"ERROR #  {code} ")
        log.wait_for(part)
        received = bytes(caller.raw)
        for text in (b"ERROR #", b"Vantrel:", part.encode() + b":"):
            assert text not in received, received[-400:]
    finally:
        if door:
            door.kill()
        caller.hang_up()
        log.close()


@needs_private_dev
@pytest.mark.parametrize("line", ["fd:0", "door32"])
def test_a_report_never_reaches_the_caller_on_the_socket_that_is_standard_error(tmp_path, line):
    # inetd and socket hand-overs: the caller's socket as descriptor 0, 1 and 2;
    # VANTREL_LINE names it, or the DOOR32.SYS does (found once it is read).
    bbs_end, caller_end = socket.socketpair()
    caller = TelnetCaller(caller_end)
    log = PrivateSyslog()
    door = None
    try:
        if line == "fd:0":
            env, args, drop = {"VANTREL_LINE": "fd:0"}, ("door.cfg",), damaged_door_sys()
            files = {}
        else:
            door32 = ["1", "0", "38400", "Vantrel Test BBS 1.0", "17", "Jane Doe", "Janie",
                      "100", "60", "1", "1"]
            files = {"DOOR32.SYS": (CRLF.join(door32) + CRLF).encode(),
                     "node.cfg": (CRLF.join(["DOOR32.SYS", "BBS", "Sam", "Sysop"]) + CRLF).encode()}
            env, args, drop = {}, ("node.cfg",), None
        door = StdioDoor(tmp_path, bbs_end.fileno(), bbs_end.fileno(), bbs_end.fileno(), env,
                         files=files, drop_text=drop, wrap=log.wrap, args=args,
                         missing=("quest1.dat",))
        bbs_end.close()
        if line == "door32":
            # The call plays on the socket until the first category's file is missing.
            caller.reply(MENU, "1\r", timeout=15, door=door)
        assert door.wait_exit(timeout=15) == 0
        code, part = ("62", "GETSYS") if line == "fd:0" else ("53", "GAME")
        assert f"ERROR #  {code} " in error_log(tmp_path)
        log.wait_for(f"ERROR #  {code} ")
        log.wait_for(part)
        assert caller.eof.wait(5)
        received = bytes(caller.raw)
        for text in (b"ERROR #", b"Vantrel:", part.encode() + b":"):
            assert text not in received, received[-400:]
    finally:
        if door:
            door.kill()
        caller.hang_up()
        log.close()


def test_a_separate_standard_error_still_gets_the_report(tmp_path, caller):
    # The BBS's own log of its doors' standard error (or the wrapper's 2>>).
    door = StdioDoor(tmp_path, caller.slave, caller.slave, None, {"VANTREL_LINE": "stdio"},
                     drop_text=damaged_door_sys())
    assert door.wait_exit(timeout=15) == 0
    door.stderr.seek(0)
    err = door.stderr.read().decode()
    assert "ERROR #  62 " in err and "GETSYS" in err, err
    assert b"ERROR #" not in bytes(caller.raw)


def test_the_wrapper_keeps_standard_error_in_a_log(tmp_path, monkeypatch):
    script = harness.DATA / "example" / "quillory.sh"
    (tmp_path / "node3.cfg").write_bytes(b"DOOR.SYS\r\nBBS\r\nSam\r\nSysop\r\n")
    (tmp_path / "DOOR.SYS").write_bytes(door_sys().encode())
    env = dict(os.environ, QUILLORY_DIR=str(tmp_path), QUILLORY=QUILLORY)
    done = subprocess.run([str(script), "3", "stdio"], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=20)
    assert done.returncode == 0
    assert done.stderr == b""
    # Standard input is the null device: no line, error 68, said in the log.
    assert "ERROR #  68 " in (tmp_path / "quillory.log").read_text()


# --- drop files that are no regular file ----------------------------------

def make_node(path, kind):
    if kind == "folder":
        path.mkdir()
    elif kind == "fifo":
        os.mkfifo(path)
    elif kind == "socket":
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.bind(str(path))
        return s
    elif kind == "null device":
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    elif kind == "zero device":
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 5))
    return None


@pytest.mark.parametrize("kind,code", [
    ("folder", 75), ("fifo", 68), ("socket", 68), ("zero device", 68),
    ("null device", 62),  # read as an empty DOOR.SYS: one that ends too soon
])
def test_a_drop_file_that_is_no_regular_file_gets_the_answer_of_every_read(tmp_path, caller,
                                                                            kind, code):
    if "device" in kind and os.geteuid() != 0:
        pytest.skip("mknod needs root")
    held = make_node(tmp_path / "DOOR.SYS", kind)
    try:
        door = Door(tmp_path, caller, drop_text=None)
        try:
            assert door.wait_exit(timeout=15) == 0
        finally:
            door.kill()
        log = error_log(tmp_path)
        assert f"ERROR #  {code:2d} " in log, log
        door.stderr.seek(0)
        err = door.stderr.read().decode()
        assert "no such file" not in err, err
        assert "DOOR.SYS" in err, err
    finally:
        if held:
            held.close()


# --- LOCAL ----------------------------------------------------------------

@pytest.mark.parametrize("where,local", [
    ("usr/local/bbs/door.cfg", False),
    ("LOCALBBS/DOOR.CFG", False),
    ("door.cfg LOCAL", True),
    ("LOCAL", True),
])
def test_local_makes_a_local_call_only_as_a_word_of_its_own(tmp_path, caller, where, local):
    config = f"{tmp_path / 'DOOR.SYS'}\r\nVantrel Test BBS\r\nSam\r\nSysop\r\n".encode()
    first = where.split(" ")[0]
    if "/" in first:
        (tmp_path / first).parent.mkdir(parents=True)
        (tmp_path / first).write_bytes(config)
    args = [str(tmp_path / first) if "/" in first else first] + where.split(" ")[1:]
    door = Door(tmp_path, caller, drop_text=door_sys(), args=args, faketime=QUICK)
    try:
        if local:
            # No sysop terminal here: a local call ends at once and says why.
            assert door.wait_exit(timeout=15) == 0
            assert "ERROR #  68 " in error_log(tmp_path)
            door.stderr.seek(0)
            assert "a local call" in door.stderr.read().decode()
        else:
            caller.reply(MENU, "q\r", timeout=15)
            caller.reply(TOP_TEN, "n", timeout=15)
            assert door.wait_exit() == 0
            assert door.written_back()[9] == "Jane Doe"
    finally:
        door.kill()


# --- a stdio line that carries no caller ----------------------------------

@pytest.mark.parametrize("kind", ["null device", "regular file"])
def test_a_stdio_line_whose_input_is_no_line_is_error_68_saying_what_it_is(tmp_path, kind):
    if kind == "null device" and os.geteuid() != 0:
        pytest.skip("mknod needs root")
    node = tmp_path / "bbs-input"
    if kind == "null device":
        make_node(node, "null device")
        said = f"{node}, a device that is not a terminal"
    else:
        node.write_bytes(b"1\r")
        said = f"{node}, a regular file"
    with open(node, "rb") as given:
        door = StdioDoor(tmp_path, given, subprocess.DEVNULL, None, {"VANTREL_LINE": "stdio"},
                         drop_text=door_sys())
        try:
            assert door.wait_exit(timeout=15) == 0
        finally:
            door.kill()
    assert "ERROR #  68 " in error_log(tmp_path)
    door.stderr.seek(0)
    err = door.stderr.read().decode()
    assert said in err and "not a terminal, socket or pipe" in err, err
    assert (tmp_path / "DOOR.SYS").read_bytes() == door_sys().encode(), "nothing written back"


# --- a sysop terminal the screen cannot be drawn on ------------------------

@pytest.mark.parametrize("term,said", [
    ("no-such-terminal", "TERM=no-such-terminal is not in the terminfo database"),
    ("dumb", "TERM=dumb cannot place the cursor"),
    (None, "TERM is not set"),
])
def test_a_terminal_type_the_screen_cannot_use_is_said_and_the_call_goes_on(
        tmp_path, caller, monkeypatch, term, said):
    monkeypatch.setattr(harness, "QUILLORY", "env")
    setting = ["-u", "TERM"] if term is None else [f"TERM={term}"]
    door = Door(tmp_path, caller, drop_text=door_sys(), sysop=True, faketime=QUICK,
                args=[*setting, QUILLORY, "door.cfg"])
    try:
        # The message wraps at the window's edge: read the rows as one text.
        shown = lambda: door.sysop.text().replace("\n", "")
        harness.wait_until(lambda: said in shown(), 15, f"{said!r} on the sysop's terminal",
                           door.report)
        assert "running without one" in shown()
        caller.reply(MENU, "q\r", timeout=15)
        caller.reply(TOP_TEN, "n", timeout=15)
        assert door.wait_exit() == 0
        assert door.written_back()[9] == "Jane Doe"
    finally:
        door.kill()


# --- a question file cut inside a record ----------------------------------

def test_a_question_file_cut_inside_a_record_names_the_line_and_what_is_missing(tmp_path,
                                                                                caller):
    cut = QUESTIONS[:8] + QUESTIONS[8:13]  # the second question: its answers, no key
    files = {"quest1.dat": (CRLF.join(cut) + CRLF).encode("cp437")}
    door = Door(tmp_path, caller, drop_text=door_sys(), files=files, faketime=QUICK)
    try:
        caller.reply(MENU, "1\r", timeout=15)
        caller.reply(QUESTION, "b\r", timeout=15)
        caller.wait_for("How many legs", timeout=15)
        caller.reply(QUESTION, "c\r", timeout=15)
        assert door.wait_exit(timeout=15) == 0
    finally:
        door.kill()
    assert "ERROR #  62 " in error_log(tmp_path)
    door.stderr.seek(0)
    err = door.stderr.read().decode()
    assert (f"GAME: {tmp_path / 'quest1.dat'}:9: the last question has 5 of its 8 lines; "
            "missing: key, right-answer message, wrong-answer message") in err, err


# --- names as found on disk -----------------------------------------------

def test_errors_and_dump_call_name_the_drop_file_as_found_on_disk(tmp_path, caller):
    (tmp_path / "wwiv" / "e" / "3" / "temp").mkdir(parents=True)
    on_disk = tmp_path / "wwiv" / "e" / "3" / "temp" / "door.sys"
    on_disk.write_bytes(damaged_door_sys().encode())
    written = str(tmp_path / "WWIV" / "E" / "3" / "TEMP" / "DOOR.SYS")
    config = [written, "Vantrel Test BBS", "Sam", "Sysop"]
    (tmp_path / "node.cfg").write_bytes((CRLF.join(config) + CRLF).encode())
    dump = subprocess.run([QUILLORY, "--dump-call", "node.cfg"], cwd=tmp_path,
                          capture_output=True, timeout=10)
    assert str(on_disk) in dump.stderr.decode(), dump.stderr
    assert written not in dump.stderr.decode()

    on_disk.write_bytes(door_sys().encode())
    dump = subprocess.run([QUILLORY, "--dump-call", "node.cfg"], cwd=tmp_path,
                          capture_output=True, timeout=10)
    assert dump.returncode == 0, dump.stderr
    assert json.loads(dump.stdout)["dropFilePath"] == str(on_disk)
