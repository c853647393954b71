"""Drop files and text files as real BBSes and DOS editors leave them: DOS
end-of-file marks, alias-mode names, long names, damaged drop files, the
port texts and DOOR32.SYS hand-overs of today's BBS packages. Each case runs
the real door; the caller's screen is read through pyte."""

import json
import subprocess

import pytest

from harness import CRLF, MENU, QUESTION, QUESTIONS, QUICK, QUILLORY, TOP_TEN, Door, door_sys
from test_door32 import DO, IAC, QUESTIONS as DOOR32_QUESTIONS, WILL, Door32Door, TelnetCaller
from test_door32 import door32_sys, telnet_connection
from test_formats import CALLINFO, CHAIN, DORINFO, SFDOORS, TRIBBS

CTRL_Z = b"\x1a"


def text(lines):
    return (CRLF.join(lines) + CRLF).encode("cp437")


def score_file(places):
    """QUILLOR.BUL as the door writes it: the bulletin path, then ten places."""
    places = list(places) + [(0, "NO NAME")] * (10 - len(places))
    return text(["QUILLOR.BLT"] + [f" {s} ,{n}" for s, n in places])


def dump_call(folder, config, files):
    for name, content in files.items():
        (folder / name).write_bytes(content)
    (folder / "door.cfg").write_bytes(text(config))
    result = subprocess.run([QUILLORY, "--dump-call", "door.cfg"], cwd=folder,
                            capture_output=True, timeout=10)
    return result


# A DORINFO1.DEF of a BBS in alias mode: the caller's handle in the first-name
# line, the last-name line empty.
DORINFO_ALIAS = ["Vantrel Test BBS", "SAM", "SYSOP", "COM1", "38400 BAUD,N,8,1", "0", "SKYWIRE",
                 "", "SPRINGFIELD", "1", " 110", " 45"]


def play_both_questions_right(caller, door):
    caller.reply(MENU, "1\r", timeout=15, door=door)
    caller.wait_for("What colour is the sky", timeout=15)
    caller.reply(QUESTION, "b\r", timeout=15)
    caller.wait_for("How many legs", timeout=15)
    caller.reply(QUESTION, "c\r", timeout=15)
    caller.wait_for("Right! Eight legs.", timeout=15)


def quit_from_the_menu(caller, door):
    caller.reply(MENU, "q\r", timeout=15)
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0


def test_dos_end_of_file_marks_end_every_text_file_the_door_reads(tmp_path, caller,
                                                                   door_cleanup):
    # A DOS editor and a DOS-era BBS leave Ctrl-Z after the last line of the
    # questions, the configuration, the drop file and the score file.
    files = {
        "quest1.dat": text(QUESTIONS) + CTRL_Z,
        "DORINFO1.DEF": text(DORINFO_ALIAS) + CTRL_Z,
        "QUILLOR.BUL": score_file([(30, "Sam Spade")]) + CTRL_Z + b"\r\n",
    }
    config = ["DORINFO1.DEF", "Vantrel Test BBS", "Sam", "Sysop", "\x1a"]
    # The door's own clock: the minutes left it writes back follow the call's length.
    door = Door(tmp_path, caller, drop="DORINFO1.DEF", files=files, config=config)
    door_cleanup.append(door)
    play_both_questions_right(caller, door)
    # The questions' file ended at the mark: the menu again, not an error.
    quit_from_the_menu(caller, door)
    assert not (tmp_path / "VANTREL.ERR").exists(), door.file("VANTREL.ERR")

    scores = door.file("QUILLOR.BUL").decode("cp437").split(CRLF)
    assert scores[:4] == ["QUILLOR.BLT", " 30 ,Sam Spade", " 20 ,Skywire", " 0 ,NO NAME"]
    # The drop file goes back with its twelve lines; the mark is no line of it.
    back = door.file("DORINFO1.DEF").decode("cp437").split(CRLF)
    assert len(back) == 13 and back[-1] == ""
    assert back[:11] == DORINFO_ALIAS[:11] and back[11] in (" 44", " 45")  # minutes left


def test_an_alias_mode_caller_is_one_entry_in_the_top_ten(tmp_path, caller, door_cleanup):
    # The same caller came in before through a drop file that gives the name
    # alone; alias mode leaves the last-name line empty.
    files = {"quest1.dat": text(QUESTIONS), "DORINFO1.DEF": text(DORINFO_ALIAS),
             "QUILLOR.BUL": score_file([(10, "Skywire")])}
    door = Door(tmp_path, caller, drop="DORINFO1.DEF", files=files,
                config=["DORINFO1.DEF", "Vantrel Test BBS", "Sam", "Sysop"], faketime=QUICK)
    door_cleanup.append(door)
    play_both_questions_right(caller, door)
    quit_from_the_menu(caller, door)
    scores = door.file("QUILLOR.BUL").decode("cp437").split(CRLF)
    assert scores[1:3] == [" 20 ,Skywire", " 0 ,NO NAME"]


@pytest.mark.parametrize("drop,lines,name", [
    ("DORINFO1.DEF", DORINFO_ALIAS, "SKYWIRE"),
    ("DORINFO1.DEF", DORINFO_ALIAS[:6] + ["", "DOE"] + DORINFO_ALIAS[8:], "DOE"),
    ("GTUSER.BBS", ["a SKYWIRE ; X 38400 ANSI 01/01/94 60 45 13:55"], "SKYWIRE"),
], ids=["dorinfo-alias", "dorinfo-no-first-name", "gtuser-no-last-name"])
def test_a_name_made_of_first_and_last_name_has_no_blank_at_its_ends(tmp_path, drop, lines,
                                                                      name):
    result = dump_call(tmp_path, [drop, "Vantrel Test BBS", "Sam", "Sysop", "1", "1"],
                       {drop: text(lines)})
    assert result.returncode == 0, result.stderr
    assert json.loads(result.stdout)["userName"] == name


def lines_of_text(data, count):
    """The first `count` lines of a CR LF text, each with its line end."""
    return b"".join(line + b"\r\n" for line in data.split(b"\r\n")[:count])


def noise(size, seed=12345):
    out, x = bytearray(), seed
    for _ in range(size):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append(x >> 24)
    return bytes(out)


DOOR_SYS = door_sys().encode("cp437")
DOOR32 = text(["2", "5", "38400", "Vantrel Test BBS 1.0", "17", "Jane Doe", "Janie", "100", "60",
               "1", "1"])
USERINFO = text(["JANE DOE", "38400", "", "Y", "N", "10:00", "", "45"])

# (drop file the configuration names, the files the BBS left, location of the error)
DAMAGED = {
    "door.sys-cut-before-minutes-left": ("DOOR.SYS", {"DOOR.SYS": lines_of_text(DOOR_SYS, 18)},
                                         30),
    "door.sys-of-nuls": ("DOOR.SYS", {"DOOR.SYS": b"\0" * len(DOOR_SYS)}, 30),
    "door.sys-of-noise": ("DOOR.SYS", {"DOOR.SYS": noise(4096)}, 30),
    "callinfo-cut-before-port": ("CALLINFO.BBS", {"CALLINFO.BBS": text(CALLINFO[:28])}, 20),
    "callinfo-cut-mid-line": ("CALLINFO.BBS", {"CALLINFO.BBS": text(CALLINFO)[:101]}, 20),
    "dorinfo-cut-before-minutes": ("DORINFO1.DEF", {"DORINFO1.DEF": text(DORINFO[:11])}, 40),
    "sfdoors-cut-before-minutes": ("SFDOORS.DAT", {"SFDOORS.DAT": text(SFDOORS[:6])}, 120),
    "tribbs-cut-before-speed": ("TRIBBS.SYS", {"TRIBBS.SYS": text(TRIBBS[:12])}, 73),
    "chain-cut-before-port": ("CHAIN.TXT", {"CHAIN.TXT": text(CHAIN[:20])}, 130),
    "userinfo-cut-before-minutes": ("USERINFO.DAT", {"DOOR.SYS": DOOR_SYS,
                                                     "USERINFO.DAT": lines_of_text(USERINFO, 7)},
                                    75),
    "door32-cut-before-minutes": ("DOOR32.SYS", {"DOOR32.SYS": lines_of_text(DOOR32, 8)}, 140),
}


@pytest.mark.parametrize("case", DAMAGED.values(), ids=DAMAGED.keys())
def test_a_damaged_drop_file_is_logged_and_never_plays_a_silent_local_call(tmp_path, caller,
                                                                           door_cleanup, case):
    drop, files, location = case
    door = Door(tmp_path, caller, drop=drop, files=files,
                config=[drop, "Vantrel Test BBS", "Sam", "Sysop"])
    door_cleanup.append(door)
    assert door.wait_exit(timeout=15) == 0
    log = door.file("VANTREL.ERR").decode("cp437")
    assert log.startswith(f"Vantrel: ERROR #  62  in Line {location}  ON "), log
    assert log.count(CRLF) == 1
    for name, content in files.items():
        assert door.file(name) == content, f"{name} must be left as the BBS wrote it"


SHORT_FORMS = {
    "door.sys-of-31-lines": ("DOOR.SYS", {"DOOR.SYS": lines_of_text(DOOR_SYS, 31)}),
    "userinfo-of-8-lines": ("USERINFO.DAT", {"DOOR.SYS": DOOR_SYS, "USERINFO.DAT": USERINFO}),
    "callinfo-of-29-lines": ("CALLINFO.BBS", {"CALLINFO.BBS": text(CALLINFO[:29])}),
}


@pytest.mark.parametrize("case", SHORT_FORMS.values(), ids=SHORT_FORMS.keys())
def test_a_short_drop_file_that_holds_the_line_and_the_caller_still_plays(tmp_path, caller,
                                                                         door_cleanup, case):
    drop, files = case
    door = Door(tmp_path, caller, drop=drop, files=files,
                config=[drop, "Vantrel Test BBS", "Sam", "Sysop"], faketime=QUICK)
    door_cleanup.append(door)
    quit_from_the_menu(caller, door)
    assert not (tmp_path / "VANTREL.ERR").exists(), door.file("VANTREL.ERR")


@pytest.mark.parametrize("drop_text,args", [
    (door_sys(port="COM0:"), ["door.cfg"]),
    (None, ["door.cfg", "LOCAL"]),
], ids=["drop-file-says-local", "local-switch"])
def test_a_local_call_without_a_sysop_terminal_ends_at_once_and_says_why(tmp_path, door_cleanup,
                                                                         drop_text, args):
    door = Door(tmp_path, None, drop_text=drop_text, args=args)
    door_cleanup.append(door)
    assert door.wait_exit(timeout=5) == 0
    log = door.file("VANTREL.ERR").decode("cp437")
    assert log.startswith("Vantrel: ERROR #  68  in Line 0  ON ") and log.count(CRLF) == 1, log
    door.stderr.seek(0)
    assert "needs the sysop's terminal, and there is none" in door.stderr.read().decode()
    if drop_text is not None:
        assert door.untouched()


@pytest.mark.parametrize("port,remote", [
    ("COM1:", True), ("COM1", True), ("COM4", True), ("COM0", False), ("COM0:", False),
    ("LOCAL", False),
])
def test_the_door_sys_port_line_decides_a_remote_or_a_local_call(tmp_path, caller, door_cleanup,
                                                                  port, remote):
    # WWIV writes the port without the colon. A local call in this headless
    # door ends at once (a remote one plays).
    door = Door(tmp_path, caller, drop_text=door_sys(port=port), faketime=QUICK)
    door_cleanup.append(door)
    if remote:
        quit_from_the_menu(caller, door)
        assert door.written_back()[0] == port
    else:
        assert door.wait_exit(timeout=5) == 0
        assert "ERROR #  68 " in door.file("VANTREL.ERR").decode("cp437")
        assert caller.received_since(0) == b""


# (comm type, line 4, the door speaks telnet on the handle)
HAND_OVERS = {
    "telnet": ("2", "Vantrel Test BBS 1.0", True),
    "wwiv-comm-type-0-on-a-socket": ("0", "WWIV 5.7", True),
    "synchronet-pass-through": ("2", "Synchronet BBS for Linux Version 3.22", False),
}


@pytest.mark.parametrize("case", HAND_OVERS.values(), ids=HAND_OVERS.keys())
def test_a_door32_socket_is_played_as_the_bbs_hands_it_over(tmp_path, case):
    comm_type, bbs, telnet = case
    client, conn = telnet_connection()
    caller = TelnetCaller(client)
    door = None
    try:
        drop = door32_sys(conn.fileno(), comm_type=int(comm_type))
        drop[3] = bbs
        door = Door32Door(tmp_path, conn, drop,
                          files={"quest1.dat": text(DOOR32_QUESTIONS)}, faketime=QUICK)
        conn.close()
        caller.wait_behind(MENU, timeout=20, door=door)
        caller.send(b"1\r")
        caller.wait_raw(b"on a clear day?", timeout=15)
        raw = caller.received_since(0)
        # The BBS set the caller's terminal up: the door negotiates nothing.
        assert not any(b in raw for b in (bytes([IAC, WILL]), bytes([IAC, DO]))), raw[:40]
        # On telnet a 255 goes out doubled; on Synchronet's pass-through, as it is.
        assert (b"sky\xff\xffon" in raw) == telnet and (b"sky\xffon" in raw) != telnet
        # The caller hangs up: the door ends the call at once, not at the allowance.
        caller.hang_up()
        assert door.wait_exit(timeout=15) == 0
        assert not (tmp_path / "VANTREL.ERR").exists()
    finally:
        if door:
            door.kill()
        caller.hang_up()


LONG_NAME = "Bartholomew Maximilian Featherstonehaugh Cholmondeley Smythe"  # 60 characters


def test_a_long_name_is_cut_to_one_row_in_the_top_ten_and_on_the_status_row(tmp_path, caller,
                                                                            door_cleanup):
    door = Door(tmp_path, caller, drop_text=door_sys(name=LONG_NAME),
                files={"quest1.dat": text(QUESTIONS)}, sysop=True, faketime=QUICK)
    door_cleanup.append(door)
    # Row 24: "1 (38400E) ", the name up to where the title, two columns on,
    # still ends before the minutes used in columns 70 to 73.
    door.sysop.wait_for(LONG_NAME[:30])
    row = door.sysop.row(24)
    assert row[11:55] == LONG_NAME[:44] and row[55:57] == "  ", row
    assert row[57:].startswith("QUILLORY") and row[74:76].isdigit() and row[76] == ":", row

    play_both_questions_right(caller, door)
    caller.reply(MENU, "q\r", timeout=15)
    caller.reply(TOP_TEN, "y", timeout=15)
    cut = LONG_NAME[:42]
    caller.wait_for("1. " + cut, timeout=15)
    # The place and its score on one row, as the viewer shows the bulletin.
    where = caller.find("1. " + cut)
    assert caller.row(where[0])[56:66] == "        20", caller.text()
    caller.reply("Press <ENTER> to Continue", "\r", timeout=15)
    assert door.wait_exit(timeout=15) == 0

    scores = door.file("QUILLOR.BUL").decode("cp437").split(CRLF)
    assert scores[1] == " 20 ," + cut
    plain = door.file("QUILLOR.BLT").decode("cp437").split(CRLF)
    assert len(plain) == 15 and plain[-1] == ""  # 14 lines
    assert plain[3] == " " * 10 + " 1. " + cut + "        20"
    ansi = door.file("QUILLORG.BLT").decode("cp437").split(CRLF)
    assert ansi[3] == "\x1b[1;31;40m\x1b[11C 1. " + cut + "\x1b[1;31;40m\x1b[3C        20"
