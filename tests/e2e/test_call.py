"""Whole calls of the real door, seen from the caller's terminal. None is
about real time, so the door runs on the quick clock."""

from harness import CRLF, QUESTIONS, QUICK, TOP_TEN, Caller, centre_column, door_sys, questions

MENU_PROMPT = "Select 1, 2, 3, H or Q to Quit: "
PAGE_PROMPT = "Press <ENTER> to Continue or <E> to Exit"
PRESS_ENTER = "Press <ENTER> to Continue"
QUESTION_PROMPT = "Select A, B, C, D or Q to Quit: "


def to_menu(caller):
    caller.wait_behind(MENU_PROMPT, timeout=15)


def quit_call(caller, door):
    caller.reply(MENU_PROMPT, "q\r", timeout=15)
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0


def test_play_a_category_and_quit(start, caller):
    door = start(files=questions(), faketime=QUICK)
    caller.wait_for("Loading, please wait...")  # the opening screen
    to_menu(caller)
    # The prompt stands at row 19, column 4, its keys in their colours.
    row = caller.row(19)
    assert row[3:35] == MENU_PROMPT
    assert caller.colour_at(19, 11) == ("red", True)       # the 1
    assert caller.colour_at(19, 14) == ("brown", True)     # the 2: yellow is bold brown
    assert caller.colour_at(19, 17) == ("blue", True)      # the 3
    assert caller.colour_at(19, 20) == ("green", True)     # the H
    assert caller.colour_at(19, 25) == ("magenta", True)   # the Q

    caller.reply(MENU_PROMPT, "1")
    caller.type("\r")
    caller.wait_for("What colour is the sky")
    caller.wait_behind(QUESTION_PROMPT)
    assert "B) Blue" in caller.row(12)
    assert caller.row(16)[24:56] == QUESTION_PROMPT
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.")
    assert caller.find("Right! Blue it is.") == (16, centre_column("Right! Blue it is."))
    caller.wait_for("How many legs")
    caller.reply(QUESTION_PROMPT, "a\r")
    caller.wait_for("Sorry! The answer was C) Eight.")
    # The file is at its end: the menu again.
    to_menu(caller)

    quit_call(caller, door)
    written = door.written_back()
    assert len(written) == 52
    assert written[9] == "Jane Doe"
    assert 58 <= int(written[18]) <= 60  # minutes left
    scores = door.file("QUILLOR.BUL").decode("cp437").split(CRLF)
    assert scores[1] == " 10 ,Jane Doe"


def test_caller_without_ansi_is_turned_away(start):
    caller = Caller(answer_probe=False)
    try:
        door = start(caller=caller, faketime=QUICK)
        caller.wait_for("This Door requires ANSI.SYS compatibility!", timeout=15)
        caller.wait_for("Thank you for using QUILLORY", timeout=10)
        assert door.wait_exit() == 0
        # A cleared screen is a form feed for such a terminal; after it comes
        # plain text only, the farewell centred by blanks.
        raw = caller.received_since(0)
        end = raw[raw.index(b"\x0cThis Door requires"):]
        assert b"\x1b" not in end
        assert b"\r\n" + b" " * 26 + b"Thank you for using QUILLORY\r\n" in end
        assert b"Select" not in raw
        assert door.written_back()[19] == "GR"
    finally:
        caller.hang_up()


def test_colour_off_caller_switches_and_leaves_with_colour_off(start, caller):
    door = start(drop_text=door_sys(graphics="NG"), files=questions(), faketime=QUICK)
    caller.reply("Type Y to switch to Color or N to return to BBS [Y/n] >", "y\r", timeout=15)
    to_menu(caller)
    quit_call(caller, door)
    assert door.written_back()[19] == "NG"


def test_colour_off_caller_who_declines_goes_back_to_the_bbs(start, caller):
    door = start(drop_text=door_sys(graphics="NG"), faketime=QUICK)
    caller.reply("Type Y to switch to Color or N to return to BBS [Y/n] >", "n\r", timeout=15)
    caller.wait_for("Please wait while Vantrel Test BBS reloads.")
    assert door.wait_exit() == 0
    assert "Thank you for using QUILLORY" in caller.text()
    assert MENU_PROMPT.encode() not in caller.received_since(0)
    assert door.written_back()[19] == "NG"


def test_help_pages_on_and_stops_at_e(start, caller):
    door = start(faketime=QUICK)
    to_menu(caller)
    caller.type("h\r")
    caller.wait_for("How to play QUILLORY")  # H.DAT
    # HELP.DAT is longer than a page: 21 lines, then the page prompt on row 23.
    caller.wait_for(PAGE_PROMPT)
    caller.wait_behind(PAGE_PROMPT)
    assert "HOW TO PLAY QUILLORY" in caller.row(1)
    assert caller.find(PAGE_PROMPT) == (23, centre_column(" " + PAGE_PROMPT + " ") + 1)
    caller.type("\r")
    caller.wait_for("SCORING AND THE TOP TEN")
    caller.wait_row(23, PRESS_ENTER)  # after the last page
    caller.wait_behind(PRESS_ENTER)
    assert "SCORING AND THE TOP TEN" in caller.row(1)
    assert "HOW TO PLAY" not in caller.text()
    caller.type("x")  # any key goes on
    to_menu(caller)

    caller.type("h\r")
    caller.reply(PAGE_PROMPT, "e")
    caller.wait_row(23, PRESS_ENTER)
    caller.wait_behind(PRESS_ENTER)
    assert "HOW TO PLAY QUILLORY" in caller.row(1)  # the second page never came
    caller.type("\r")
    to_menu(caller)
    quit_call(caller, door)


def test_missing_display_files_show_a_notice_and_the_call_goes_on(start, caller):
    notice = "File not found!"
    start(missing=("MENU.DAT", "HELP.DAT"), faketime=QUICK)
    to_menu(caller)
    row, col = caller.find(notice)
    assert col == centre_column(notice) and caller.colour_at(row, col) == ("red", True)
    assert caller.row(19)[3:35] == MENU_PROMPT

    mark = caller.mark()
    caller.reply(MENU_PROMPT, "h\r")
    caller.wait_for("How to play QUILLORY")  # H.DAT is there
    caller.wait_after(mark, b"Select")  # HELP.DAT: the notice, and no pause after it
    seen = caller.received_since(mark)
    assert seen.count(notice.encode()) == 2  # HELP.DAT, then MENU.DAT again
    assert PRESS_ENTER.encode() not in seen


def test_broken_question_file_ends_in_the_error_trap(start, caller):
    door = start(files=questions(QUESTIONS[:12]), faketime=QUICK)
    to_menu(caller)
    caller.type("1\r")
    caller.wait_for("What colour is the sky")
    caller.reply(QUESTION_PROMPT, "b\r")
    # The second record ends after its third answer line.
    caller.wait_for("How many legs")
    assert door.wait_exit(timeout=15) == 0
    assert "Select A, B, C, D" not in caller.text()
    log = door.file("VANTREL.ERR").decode("cp437")
    assert log.startswith("Vantrel: ERROR #  62  in Line 0  ON ")
    assert log.endswith(CRLF) and log.count(CRLF) == 1
    assert door.untouched()  # the error path writes nothing back
