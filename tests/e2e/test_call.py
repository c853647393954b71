"""Whole calls of the real door, seen from the caller's terminal."""

from harness import CRLF, Caller, Door, door_sys, lines_of

QUESTIONS = [
    "What colour is the sky on a clear day?", "A) Green", "B) Blue", "C) Red", "D) Black", "B",
    "`Right!` Blue it is.", "Sorry! The answer was B) Blue.",
    "How many legs has a spider?", "A) Six", "B) Ten", "C) Eight", "D) Four", "C",
    "`Right!` Eight legs.", "Sorry! The answer was C) Eight.",
]


def questions(lines=QUESTIONS, name="quest1.dat"):
    return {name: (CRLF.join(lines) + CRLF).encode("cp437")}


def start(tmp_path, caller, door_cleanup, **kw):
    door = Door(tmp_path, caller, drop_text=kw.pop("drop_text", door_sys()), **kw)
    door_cleanup.append(door)
    return door


def to_menu(caller, door):
    caller.wait_for("Select 1, 2, 3, H or Q to Quit:", timeout=15, door=door)


def test_play_a_category_and_quit(tmp_path, caller, door_cleanup):
    door = start(tmp_path, caller, door_cleanup, files=questions())
    to_menu(caller, door)
    # The prompt stands at row 19, column 4, its keys in their colours.
    row = caller.row(19)
    assert row[3:35] == "Select 1, 2, 3, H or Q to Quit: "
    assert caller.colour_at(19, 11) == ("red", True)       # the 1
    assert caller.colour_at(19, 14) == ("brown", True)     # the 2: yellow is bold brown
    assert caller.colour_at(19, 17) == ("blue", True)      # the 3

    caller.type("1")
    caller.type("\r")
    caller.wait_for("What colour is the sky", door=door)
    assert "B) Blue" in caller.row(12)
    assert caller.row(16)[24:56] == "Select A, B, C, D or Q to Quit: "
    caller.type("b\r")
    caller.wait_for("Right! Blue it is.", door=door)
    caller.wait_for("How many legs", door=door)
    caller.type("a\r")
    caller.wait_for("Sorry! The answer was C) Eight.", door=door)
    to_menu(caller, door)

    caller.type("q\r")
    caller.wait_for("Would you like to see the Top Ten List? [Y/n] >", timeout=15, door=door)
    caller.type("n")
    assert door.wait_exit() == 0

    written = lines_of(door.file("DOOR.SYS"))
    assert len(written) == 52
    assert written[9] == "Jane Doe"
    assert 58 <= int(written[18]) <= 60  # minutes left
    scores = lines_of(door.file("QUILLOR.BUL"))
    assert scores[1] == " 10 ,Jane Doe"


def test_caller_without_ansi_is_turned_away(tmp_path, door_cleanup):
    caller = Caller(answer_probe=False)
    try:
        door = start(tmp_path, caller, door_cleanup)
        caller.wait_for("This Door requires ANSI.SYS compatibility!", timeout=15, door=door)
        caller.wait_for("Thank you for using QUILLORY", timeout=10, door=door)
        assert door.wait_exit() == 0
    finally:
        caller.hang_up()


def test_colour_off_caller_switches_and_leaves_with_colour_off(tmp_path, caller, door_cleanup):
    door = start(tmp_path, caller, door_cleanup, drop_text=door_sys(graphics="NG"),
                 files=questions())
    caller.wait_for("Type Y to switch to Color or N to return to BBS [Y/n] >", timeout=15, door=door)
    caller.type("y\r")
    to_menu(caller, door)
    caller.type("q\r")
    caller.wait_for("[Y/n] >", timeout=15, door=door)
    caller.type("n")
    assert door.wait_exit() == 0
    assert lines_of(door.file("DOOR.SYS"))[19] == "NG"


def test_broken_question_file_ends_in_the_error_trap(tmp_path, caller, door_cleanup):
    door = start(tmp_path, caller, door_cleanup, files=questions(QUESTIONS[:12]))
    to_menu(caller, door)
    caller.type("1\r")
    caller.wait_for("What colour is the sky", door=door)
    caller.type("b\r")
    # The second record ends after its third answer line.
    caller.wait_for("How many legs", door=door)
    assert door.wait_exit(timeout=15) == 0
    assert "Select A, B, C, D" not in caller.text()
    log = door.file("VANTREL.ERR").decode("cp437")
    assert log.startswith("Vantrel: ERROR #  62  in Line 0  ON ")
    assert log.endswith(CRLF)
    # The error path writes nothing back.
    assert lines_of(door.file("DOOR.SYS"))[18] == "60"
