"""The sysop's keys while a caller is on: the door runs in an 80x25 tmux
window (the sysop's terminal) with its line on the caller's pty."""

import datetime
import time

from harness import TOP_TEN, centre_column, questions, wait_until

MENU = "Select 1, 2, 3, H or Q to Quit: "
PRESS_ENTER = "Press <ENTER> to Continue"
QUESTION = "Select A, B, C, D or Q to Quit: "
# A clock pinned at a full minute, twice as fast: no minute turns in the
# thirty seconds a test may take.
PINNED = "@2026-03-14 10:00:00 x2"
# The door's clock starts a few seconds before a full minute, so a chat of
# a few seconds runs into the next one.
START = datetime.datetime(2026, 3, 14, 14, 4, 52)
BLACK_ON_GREY = ("black", "white", False)


def minutes_left(sysop):
    return int(sysop.row(25)[69:73])


def clock_minute(sysop):
    """The door's time of day on the status row, as minutes of the day."""
    hh, mm = sysop.row(25)[74:79].split(":")
    return int(hh) * 60 + int(mm)


def chat_until(door, minute):
    """Lets the chat run until the status row's clock reaches the minute."""
    wait_until(lambda: clock_minute(door.sysop) >= minute, 90, f"minute {minute}", door.report)


def chat_minute(text, screen):
    """The hh:mm after the chat notice, as minutes of the day."""
    where = screen.find(text)
    hh, mm = screen[where + len(text):where + len(text) + 5].split(":")
    return int(hh) * 60 + int(mm)


def test_chat_gives_the_time_back_and_the_menu_returns_as_it_was(start, caller):
    door = start(sysop=True, faketime="@" + START.strftime("%Y-%m-%d %H:%M:%S"))
    sysop = door.sysop
    caller.wait_for(MENU.rstrip(), timeout=15)
    sysop.wait_for(MENU.rstrip())
    sysop.wait_behind(MENU)
    caller.reply(MENU, "q")  # half an answer: no Enter yet
    sysop.wait_for(MENU + "q")
    sysop.wait_behind(MENU + "q")

    sysop.keys("F10")
    caller.wait_for("Sysop CHAT active at ")
    sysop.wait_for("Sysop CHAT active at ")
    began = chat_minute("Sysop CHAT active at ", caller.text())
    assert caller.row(1).startswith("Sysop CHAT active at ")
    assert sysop.row(1).startswith("Sysop CHAT active at ")
    sysop.type("hello caller")
    sysop.keys("Enter")
    caller.wait_for("hello caller")
    # The door has taken the sysop's Enter when the cursor starts the next
    # row; only then is it the caller's turn.
    caller.wait_cursor(4, 1)
    caller.type("hi sysop\r")
    sysop.wait_for("hi sysop")
    for screen in (caller.text(), sysop.text()):
        rows = screen.split("\n")
        assert rows[2].startswith("hello caller") and rows[3].startswith("hi sysop")
    assert caller.colour_at(3, 1) == ("green", True)
    assert sysop.colour_at(4, 1) == ("green", "black", True)

    chat_until(door, began + 1)
    sysop.keys("Escape")
    caller.wait_for("Sysop CHAT ended at ")
    sysop.wait_for("Sysop CHAT ended at ")
    ended = chat_minute("Sysop CHAT ended at ", caller.text())
    assert ended > began
    caller.wait_row(23, PRESS_ENTER)
    caller.wait_behind(PRESS_ENTER)
    # The minutes of the chat do not count: as many minutes left as at the
    # start of the door, one for each minute it has run, and the chat's back.
    in_door = ended - (START.hour * 60 + START.minute)
    assert minutes_left(sysop) == 60 - in_door + (ended - began)

    caller.type("x")
    caller.wait_for(MENU + "q")
    sysop.wait_for(MENU + "q")
    caller.wait_behind(MENU + "q")
    sysop.wait_behind(MENU + "q")
    assert caller.cursor() == (19, 37)  # behind the half answer
    assert "CHAT" not in caller.text() + sysop.text()
    assert caller.row(19) == sysop.row(19)

    left = minutes_left(sysop)
    sysop.keys("Up")
    wait_until(lambda: minutes_left(sysop) == left + 5, 5, "5 more minutes", door.report)

    caller.reply(MENU + "q", "\r")  # the half answer was Q
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0
    assert int(door.written_back()[18]) == left + 5


def test_display_off_and_on_then_end_the_call(start, caller):
    door = start(sysop=True, faketime=PINNED)
    sysop = door.sysop
    caller.wait_for(MENU.rstrip(), timeout=15)
    sysop.wait_for(MENU.rstrip())
    sysop.wait_behind(MENU)

    sysop.keys("F9")
    wait_until(lambda: sysop.text().strip() == "", 5, "a blank sysop screen", door.report)
    mark = caller.mark()
    caller.reply(MENU, "x\r")  # no such choice: the menu again, for the caller only
    caller.wait_after(mark, b"Select")
    caller.wait_for(MENU.rstrip())
    caller.wait_behind(MENU)
    assert sysop.text().strip() == ""

    sysop.keys("F9")
    sysop.wait_for("HOME=Help")
    rows = sysop.rows()
    assert all(r.strip() == "" for r in rows[:23])
    assert rows[23].startswith("1 (38400E) Jane Doe ")
    for row in (24, 25):
        assert sysop.colour_at(row, 40) == BLACK_ON_GREY
    caller.reply(MENU, "x\r")
    sysop.wait_for(MENU.rstrip())  # output reaches the sysop again
    sysop.wait_behind(MENU)

    sysop.keys("F8")
    farewell = "Thank you for using QUILLORY"
    reloads = "Please wait while Vantrel Test BBS reloads."
    caller.wait_for(reloads)
    assert door.wait_exit() == 0
    assert caller.find(farewell)[1] == centre_column(farewell)
    assert caller.find(reloads)[1] == centre_column(reloads)
    assert 58 <= int(door.written_back()[18]) <= 60
    assert int(door.written_back()[18]) == 60  # no minute turned on the pinned clock


def test_a_long_chat_does_not_cost_the_caller_the_question(start, caller):
    # Thirty times fast: the question's 160 seconds pass in five.
    door = start(sysop=True, faketime="@2026-03-14 10:00:00 x30", files=questions())
    caller.wait_for(MENU.rstrip(), timeout=15)
    caller.reply(MENU, "1\r")
    caller.wait_for("Select A, B, C, D or Q to Quit:")
    caller.wait_behind(QUESTION)
    door.sysop.keys("F10")
    caller.wait_for("Sysop CHAT active at ")
    began = chat_minute("Sysop CHAT active at ", caller.text())
    chat_until(door, began + 3)
    door.sysop.keys("Escape")
    caller.wait_row(23, PRESS_ENTER)
    caller.reply(PRESS_ENTER, "x")
    caller.wait_for("Select A, B, C, D or Q to Quit:")
    caller.wait_behind(QUESTION)
    assert "What colour is the sky" in caller.text()
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")


# The sysop's shell (F5) runs on the sysop's terminal; the caller waits.
SHELL_PROMPT = "shell> "
AWAY = "Sysop has exited to DOS ..."
BACK = "I'm back. Thanks for waiting!"


def as_seen(cells):
    """What a BBS terminal shows of the cells: its default colours are white
    on black, and a blank shows only its background."""
    def seen(ch, fg, bg, bold):
        bg = "black" if bg == "default" else bg
        if ch == " ":
            return (ch, bg)
        return (ch, "white" if fg == "default" else fg, bg, bold)
    return [[seen(*cell) for cell in row] for row in cells]


def shell_door(start):
    """A call at its menu, the shell's prompt known, both screens settled."""
    door = start(sysop=True, faketime=PINNED, env={"PS1": SHELL_PROMPT})
    door.caller.wait_behind(MENU, timeout=15)
    door.sysop.wait_behind(MENU)
    wait_until(lambda: door.sysop.row(25)[59:68] == "HOME=Help", 10, "the status rows",
               door.report)
    return door


def test_shell_runs_a_command_and_exit_brings_back_the_call_as_it_was(start, caller):
    door = shell_door(start)
    sysop = door.sysop
    # The caller's blanks the door never wrote may come back written: the same to the eye.
    before = {"sysop": sysop.cells(), "sysop cursor": sysop.cursor(),
              "caller": as_seen(caller.cells()), "caller cursor": caller.cursor()}

    sysop.keys("F5")
    caller.wait_for(AWAY)
    sysop.reply(SHELL_PROMPT, "echo made-by-$((6*7)) > shell-ran; cat shell-ran\r")
    sysop.wait_for("made-by-42")  # the shell worked it out: a command ran
    assert door.file("shell-ran") == b"made-by-42\n"  # in the door's folder
    assert BACK not in caller.text()

    sysop.reply(SHELL_PROMPT, "exit\r")
    caller.wait_for(BACK)
    sysop.wait_for(BACK)
    caller.wait_behind(PRESS_ENTER)
    sysop.wait_behind(PRESS_ENTER)
    assert caller.find(BACK) == sysop.find(BACK) == (3, centre_column(BACK))
    # The status rows are back under the door's window.
    wait_until(lambda: sysop.row(25)[59:68] == "HOME=Help", 10, "the status rows", door.report)
    assert sysop.cells()[23:] == before["sysop"][23:]

    caller.type("\r")
    caller.wait_behind(MENU)
    sysop.wait_behind(MENU)
    after = {"sysop": sysop.cells(), "sysop cursor": sysop.cursor(),
             "caller": as_seen(caller.cells()), "caller cursor": caller.cursor()}
    for what in before:
        assert after[what] == before[what], what  # every cell and its colour as it was
    assert caller.cursor() == (19, 36)

    caller.reply(MENU, "q\r")
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0
    assert int(door.written_back()[18]) == 60


def test_caller_who_hangs_up_during_the_shell_ends_the_call_when_it_ends(start, caller):
    door = shell_door(start)
    sysop = door.sysop
    sysop.keys("F5")
    caller.wait_for(AWAY)
    sysop.wait_behind(SHELL_PROMPT)
    caller.hang_up()
    # The shell is the sysop's: it goes on, and the door waits for it.
    sysop.type("echo still-$((40+2))\r")
    sysop.wait_for("still-42")
    assert not door.exited()
    assert door.untouched()

    sysop.reply(SHELL_PROMPT, "exit\r")
    ended = time.monotonic()
    # The wait's deadline is only a backstop; the end's promptness is the check.
    assert door.wait_exit(timeout=10) == 0
    assert time.monotonic() - ended < 2
    written = door.written_back()
    assert len(written) == 52
    assert int(written[18]) == 60
