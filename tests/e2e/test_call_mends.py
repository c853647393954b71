"""Calls that end when they should, answers that belong to their question,
and saved screens that come back as they were: the real door on a
pseudo-terminal, the caller read through pyte and the sysop through tmux."""

import time

import pytest

from harness import MENU, QUESTION, QUICK, door_sys, questions, wait_until

IDLE = "Keyboard timeout after 5.0 minutes . . ."
EXPIRED = "Sorry, but your time has expired!"
PRESS_ENTER = "Press <ENTER> to Continue"


def to_question(caller, timeout=10):
    caller.reply(MENU, "1\r", timeout=timeout)
    caller.wait_for("What colour is the sky", timeout=timeout)
    caller.wait_behind(QUESTION, timeout=timeout)


def at_menu(caller, timeout=10):
    """Already there."""


# Where the caller stops typing: the menu prompt and the answer prompt both
# time out after 160 seconds and start afresh.
PLACES = [pytest.param(at_menu, MENU, id="menu"), pytest.param(to_question, QUESTION, id="question")]


@pytest.mark.parametrize("go, prompt", PLACES)
def test_a_caller_who_walks_away_at_a_prompt_is_timed_out(start, caller, go, prompt):
    # Thirty times fast: five minutes of silence take ten seconds. On a
    # faster clock the door's two seconds for the terminal's answer to its
    # cursor query are too short for a busy machine. Every wait is on the
    # door's state (the cursor behind the prompt), with deadlines in real
    # seconds that hold on a loaded machine.
    door = start(faketime="@2026-03-14 10:00:00 x30", files=questions())
    caller.wait_behind(MENU, timeout=30)
    go(caller, timeout=30)
    caller.wait_behind(prompt, timeout=30)
    # Long enough for the prompt to start afresh and the limit to pass.
    caller.wait_for(IDLE, timeout=60)
    assert door.wait_exit() == 0
    assert "Thank you for using QUILLORY" in caller.text()
    # Five minutes and more went by; the figure may be half a minute old.
    assert int(door.written_back()[18]) <= 56


@pytest.mark.parametrize("typed", [
    pytest.param("b\r\r", id="double Enter"),
    pytest.param("b\ra\r", id="a second answer"),
])
def test_keys_typed_during_a_verdict_do_not_answer_the_next_question(start, caller, typed):
    start(files=questions(), faketime=QUICK)
    to_question(caller, timeout=15)
    mark = caller.mark()
    caller.type(typed)
    caller.wait_for("Right! Blue it is.")
    caller.wait_for("How many legs")
    caller.reply(QUESTION, "c\r")
    caller.wait_for("Right! Eight legs.")
    assert b"Sorry!" not in caller.received_since(mark)
    caller.wait_behind(MENU, timeout=15)


def test_the_sysops_keys_typed_during_a_verdict_are_kept(start, caller):
    door = start(sysop=True, files=questions())
    to_question(caller, timeout=15)
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")
    door.sysop.type("c")  # during the 2-second verdict
    caller.wait_for("How many legs")
    caller.reply(QUESTION + " c", "\r")
    caller.wait_for("Right! Eight legs.")


@pytest.mark.parametrize("go, prompt", PLACES)
def test_the_allowance_ends_at_the_minute_it_runs_out(start, caller, go, prompt):
    # Two minutes left; the door's clock starts at 10:00:35, which leaves
    # start-up 25 seconds to reach the prompt. The minute that turns at
    # 10:01:00 leaves one, and the refresh then ends the call; the next
    # refresh, at 10:01:30, would be half a minute late. The deadline runs on
    # the door's clock, which starts with the door.
    launched = time.monotonic()
    door = start(faketime="@2026-03-14 10:00:35", files=questions(),
                 drop_text=door_sys(minutes=2))
    caller.wait_behind(MENU, timeout=15)
    go(caller)
    caller.wait_behind(prompt)
    caller.wait_for(EXPIRED, timeout=launched + 40 - time.monotonic())
    assert door.wait_exit() == 0
    assert door.written_back()[18] == "1"


# A menu of plain text holding markup characters, in three colours, so that
# each row goes on after them in another colour.
MARKED_MENU = "\r\n".join([
    "\x1b[2J\x1b[1;33mPrizes: 50%|off| \x1b[1;36mtoday *~only~ %{now{ \x1b[1;31mend",
    "\x1b[1;32m*%^x^ \x1b[1;35m%*`y` \x1b[1;37mlast",
    "",
]).encode("cp437")


def start_shell(door, caller):
    door.sysop.keys("F5")
    caller.wait_for("Sysop has exited to DOS ...")
    # The sysop types into the shell once it prompts.
    wait_until(lambda: door.sysop.text().rstrip().endswith(("#", "$")), 10, "the shell's prompt",
               door.report)
    door.sysop.type("exit")
    door.sysop.keys("Enter")
    caller.wait_for("I'm back. Thanks for waiting!")


def start_chat(door, caller):
    door.sysop.keys("F10")
    caller.wait_for("Sysop CHAT active at ")
    caller.wait_cursor(3, 1)  # the chat waits for keys on its first row
    door.sysop.keys("Escape")
    caller.wait_for("Sysop CHAT ended at ")


@pytest.mark.parametrize("leave_and_return", [
    pytest.param(start_chat, id="chat"),
    pytest.param(start_shell, id="shell"),
])
def test_a_saved_screen_comes_back_cell_for_cell(start, caller, leave_and_return):
    door = start(sysop=True, files={"MENU.DAT": MARKED_MENU}, faketime=QUICK)
    sysop = door.sysop
    caller.wait_behind(MENU, timeout=15)
    sysop.wait_behind(MENU)
    assert caller.row(1).startswith("Prizes: 50%|off| today *~only~ %{now{ end")
    before_caller = caller.text().split("\n")[:23]
    before_sysop = sysop.rows()[:23]
    assert [r.rstrip() for r in before_sysop[:2]] == [r.rstrip() for r in before_caller[:2]]
    colours = [caller.colour_at(1, col) for col in (1, 18, 41)]

    leave_and_return(door, caller)
    caller.wait_row(23, PRESS_ENTER)
    caller.reply(PRESS_ENTER, "x")
    wait_until(lambda: caller.text().split("\n")[:23] == before_caller, 10,
               "the caller's screen as it was", door.report)
    wait_until(lambda: sysop.rows()[:23] == before_sysop, 10, "the sysop's screen as it was",
               door.report)
    assert [caller.colour_at(1, col) for col in (1, 18, 41)] == colours
    assert caller.cursor() == (19, 36)  # behind the prompt again


def test_a_chat_word_carried_to_the_next_row_keeps_its_markup_characters(start, caller):
    door = start(sysop=True, faketime=QUICK)
    caller.wait_behind(MENU, timeout=15)
    door.sysop.wait_behind(MENU)
    door.sysop.keys("F10")
    caller.wait_for("Sysop CHAT active at ")
    caller.wait_cursor(3, 1)  # the chat waits for keys on its first row
    # Row 3 fills up to column 79; the last word moves to row 4 and the
    # typing goes on right behind it.
    caller.type("a" * 70 + " b*~b%|bb" + "cd")
    caller.wait_row(4, "b*~b%|bbcd")
    door.sysop.wait_for("b*~b%|bbcd")
    assert door.sysop.row(4).rstrip() == "b*~b%|bbcd"
    assert caller.row(3).rstrip() == "a" * 70
