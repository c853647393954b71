"""The sysop's terminal too small for the door's screen: the sysop is told
to enlarge the window, the call goes on for the caller meanwhile, and the
screen comes back when the window is large enough again."""

from harness import MENU, QUESTION, QUICK, questions, wait_until

ENLARGE = "Enlarge the window"


def resize(door, cols, rows):
    door.sysop._tmux("resize-window", "-t", "door", "-x", str(cols), "-y", str(rows))


def test_small_window_asks_to_enlarge_and_the_call_goes_on(start, caller):
    door = start(files=questions(), sysop=True, faketime=QUICK)
    caller.wait_behind(MENU, timeout=15)
    door.sysop.wait_behind(MENU, timeout=15)

    resize(door, 70, 20)
    door.sysop.wait_for(ENLARGE)
    text = " ".join(door.sysop.text().split())
    assert "quillory needs a terminal of at least 80x24 (this one is 70x20)" in text
    assert "the call goes on meanwhile" in text

    # The caller plays on while the sysop's window is too small.
    caller.reply(MENU, "1\r")
    caller.wait_for("What colour is the sky")
    assert ENLARGE in door.sysop.text()

    resize(door, 80, 25)
    door.sysop.wait_for("What colour is the sky")
    wait_until(lambda: ENLARGE not in door.sysop.text(), 10, "the message to go", door.report)

    # Only 79 columns: still too small, and said so with the new size.
    resize(door, 79, 25)
    door.sysop.wait_for("(this one is 79x25)")
    resize(door, 80, 24)  # 24 rows are enough: the second status row is left out
    door.sysop.wait_for("What colour is the sky")

    caller.reply(QUESTION, "q\r")
    caller.reply(MENU, "q\r", timeout=15)
    caller.reply("Would you like to see the Top Ten List? [Y/n] >", "n", timeout=15)
    assert door.wait_exit() == 0
