"""A call that ends from outside: the caller hangs up, or the BBS signals
the door. Every such end writes the drop file back and exits 0 at once."""

import signal
import time

import pytest

from harness import questions

MENU = "Select 1, 2, 3, H or Q to Quit:"


def at_menu(caller):
    caller.wait_for(MENU, timeout=15)


def in_question(caller):
    at_menu(caller)
    caller.type("1\r")
    caller.wait_for("Select A, B, C, D or Q to Quit:")


def in_delay(caller):
    in_question(caller)
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")  # two seconds before the next question


def hang_up(door, caller):
    caller.hang_up()


def sighup(door, caller):
    door.signal(signal.SIGHUP)


def sigterm(door, caller):
    door.signal(signal.SIGTERM)


@pytest.mark.parametrize("moment, end", [
    (at_menu, hang_up),
    (in_question, hang_up),
    (in_delay, hang_up),
    (at_menu, sighup),
    (in_delay, sigterm),
], ids=lambda f: f.__name__)
def test_call_ended_from_outside_writes_back_and_exits(start, caller, moment, end):
    door = start(files=questions())
    moment(caller)
    end(door, caller)
    ended = time.monotonic()
    assert door.wait_exit(timeout=2) == 0
    assert time.monotonic() - ended < 2
    written = door.written_back()
    assert len(written) == 52
    assert 58 <= int(written[18]) <= 60  # minutes left
