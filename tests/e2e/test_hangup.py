"""A call that ends from outside: the caller hangs up, or the BBS signals
the door. Every such end writes the drop file back and exits 0 at once."""

import signal
import time

import pytest

from harness import MENU, QUESTION, QUICK, questions

END_WITHIN = 2  # seconds from the end of the call to the end of the door


def at_menu(caller):
    caller.wait_behind(MENU, timeout=15)


def in_question(caller):
    caller.reply(MENU, "1\r", timeout=15)
    caller.wait_behind(QUESTION)


def in_delay(caller):
    in_question(caller)
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")  # two seconds before the next question


# Where the caller waits at a prompt the door may run on the quick clock; the
# verdict's two seconds must be real for the end to fall inside them.
CLOCK = {at_menu: QUICK, in_question: QUICK, in_delay: None}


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
    door = start(files=questions(), faketime=CLOCK[moment])
    moment(caller)
    end(door, caller)
    ended = time.monotonic()
    # The wait's deadline is only a backstop; the end's promptness is the check.
    assert door.wait_exit(timeout=10) == 0
    assert time.monotonic() - ended < END_WITHIN
    written = door.written_back()
    assert len(written) == 52
    assert 58 <= int(written[18]) <= 60  # minutes left
