"""The keys of a caller's terminal that are no characters: cursor keys,
function keys, Home and End arrive as escape sequences and mean nothing to
the door; DEL is the Backspace key of most terminals. And the door as the
telnet server of the door-only listener: its answers to the client's
requests, and a terminal without ANSI turned away by the probe."""

import os
import shutil
import subprocess
import time

import pytest

import harness
from harness import DATA, QUICK, TOP_TEN, connect, free_port, questions
from test_door32 import DO, DONT, IAC, WILL, WONT, TelnetCaller

MENU = "Select 1, 2, 3, H or Q to Quit: "
QUESTION = "Select A, B, C, D or Q to Quit: "
AYT, TTYPE, NAWS = 246, 24, 31

# The sequences terminals send, SyncTERM's among them.
KEYS = {
    "cursor keys": "\x1b[A\x1b[B\x1b[C\x1b[D",
    "cursor keys, application mode": "\x1bOA\x1bOB\x1bOC\x1bOD",
    "F1 to F4 (SS3)": "\x1bOP\x1bOQ\x1bOR\x1bOS",
    "F5, F10, F12 (CSI ~)": "\x1b[15~\x1b[21~\x1b[24~",
    "Home and End": "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[K",
    "Insert, Delete, Page Up and Down": "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
}


@pytest.mark.parametrize("name", KEYS)
def test_keys_that_mean_nothing_leave_the_menu_and_the_answer_alone(start, caller, name):
    keys = KEYS[name]
    door = start(files=questions(), faketime=QUICK)
    caller.reply(MENU, keys + "1" + keys, timeout=15)
    caller.wait_behind(MENU + "1")  # the choice alone, nothing of the keys
    caller.type("\r")
    caller.wait_for("What colour is the sky")
    # Before the answer, after it, and a wrong letter taken back with DEL.
    caller.reply(QUESTION, keys + "a" + keys + "\x7f" + keys + "b" + keys)
    caller.wait_behind(QUESTION + "b")
    caller.type("\r")
    caller.wait_for("Right! Blue it is.")
    caller.reply(QUESTION, "\x7f" + keys + "c\r")
    caller.wait_for("Right! Eight legs.")
    caller.reply(MENU, keys + "q" + keys + "\r", timeout=15)
    caller.reply(TOP_TEN, keys + "n")
    assert door.wait_exit() == 0
    assert b"\a" not in caller.raw  # no key was refused: nothing stray filled a field
    assert door.file("QUILLOR.BUL").split(b"\r\n")[1] == b" 20 ,Jane Doe"


def test_a_key_split_across_reads_and_a_lone_esc_on_the_real_clock(start, caller):
    """The pieces of a key as a slow line delivers them, well inside the
    door's half second; an ESC that nothing follows for longer is a key of
    its own, and what comes after it is typed."""
    door = start(files=questions())
    caller.wait_behind(MENU, timeout=20)
    for piece in ("\x1b", "[", "A", "\x1b", "O", "P", "\x1b[1", "5~"):
        caller.type(piece)
        time.sleep(0.1)
    caller.type("1")
    caller.wait_behind(MENU + "1")
    caller.type("\r")
    caller.reply(QUESTION, "\x1b")
    time.sleep(1.0)
    caller.type("[")
    caller.wait_behind(QUESTION + "[")  # typed, as the caller meant it
    caller.type("\x7f")
    caller.wait_behind(QUESTION)
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")
    door.kill()


class Listener:
    """The door-only server of the sysop's guide: socat runs the shipped
    telnet-call.sh for one caller."""

    def __init__(self, tmp_path):
        if shutil.which("socat") is None:
            pytest.skip("socat is the listener")
        self.dir = tmp_path / "door"
        self.dir.mkdir()
        for f in DATA.iterdir():
            if f.is_file():
                shutil.copy(f, self.dir / f.name)
        (self.dir / "quest1.dat").write_bytes(questions()["quest1.dat"])
        # The door alone runs on the quick clock, not socat and the script.
        quick = tmp_path / "quick-quillory"
        quick.write_text(f"#!/bin/sh\nLD_PRELOAD={harness.FAKETIME_LIB} FAKETIME='{QUICK}' "
                         f"FAKETIME_NO_CACHE=1 exec {harness.QUILLORY} \"$@\"\n")
        quick.chmod(0o755)
        self.port = free_port()
        env = dict(os.environ, QUILLORY_DIR=str(self.dir), QUILLORY=str(quick))
        self.proc = subprocess.Popen(
            ["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,reuseaddr",
             f"EXEC:{DATA / 'example' / 'telnet-call.sh'},nofork"], env=env)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


@pytest.fixture
def listener(tmp_path):
    lst = Listener(tmp_path)
    yield lst
    lst.close()


def test_the_telnet_server_answers_the_clients_requests(listener):
    caller = TelnetCaller(connect(listener.port))
    caller.door = None
    try:
        caller.wait_behind(MENU, timeout=15)
        assert (WILL, 1) in caller.commands and (WILL, 3) in caller.commands
        # The offer taken, two options the door does not do, one it does,
        # the offer asked for again, and "are you there".
        caller.send(bytes([IAC, DO, 1, IAC, DO, 3, IAC, DO, TTYPE, IAC, WILL, NAWS,
                           IAC, WILL, 3, IAC, DO, 1, IAC, AYT]))
        caller.wait_raw(bytes([IAC, WONT, TTYPE]))
        caller.wait_raw(bytes([IAC, DONT, NAWS]))
        caller.wait_raw(bytes([IAC, DO, 3]))
        caller.wait_raw(b"\a")
        # The client refuses the echo after all: answered once, the call goes on.
        caller.send(bytes([IAC, DONT, 1, IAC, DONT, 1]))
        caller.wait_raw(bytes([IAC, WONT, 1]))
        caller.reply(MENU, "1\r\0")
        caller.wait_for("What colour is the sky")
        assert caller.commands.count((WILL, 1)) == 1  # the door never offered again
        assert caller.commands.count((WONT, 1)) == 1
        assert caller.commands.count((WONT, TTYPE)) == 1
    finally:
        caller.hang_up()


class NoAnsiCaller(TelnetCaller):
    """A PETSCII or ATASCII terminal: it never answers the ANSI probe."""

    def __init__(self, sock):
        super().__init__(sock)
        self.screen.write_process_input = lambda data: None


def test_the_listener_turns_away_a_terminal_without_ansi(listener):
    caller = NoAnsiCaller(connect(listener.port))
    caller.door = None
    try:
        caller.wait_for("This Door requires ANSI.SYS compatibility!", timeout=15)
        caller.eof.wait(15)
        assert caller.eof.is_set(), "the door did not end the call"
        assert b"Select 1, 2, 3" not in caller.raw
    finally:
        caller.hang_up()
    assert listener.proc.wait(timeout=15) == 0
