"""Steps of the door's wall clock during a call: daylight-saving changes in
both directions (Europe/Berlin, America/New_York), NTP setting the clock
back a few seconds and the clock set by an hour, at the menu and while the
caller types; and a log-on time ahead of the door's clock. faketime fakes
the wall clock only (the monotonic clock stays the machine's), as an offset
from the real time read from a file the test rewrites, so the door's clock
runs at the real rate and steps when the test says."""

import datetime
import time
import zoneinfo

import pytest

from harness import CRLF, FAKETIME_LIB, TOP_TEN, door_sys, questions, wait_until

MENU_PROMPT = "Select 1, 2, 3, H or Q to Quit: "
QUESTION_PROMPT = "Select A, B, C, D or Q to Quit: "
TIMEOUT = "Keyboard timeout after 5.0 minutes . . ."
EXPIRED = "Sorry, but your time has expired!"
UTC = datetime.timezone.utc


class FakedClock:
    """The door's wall clock: faketime's offset from the real time, in a file."""

    def __init__(self, folder, zone):
        self.path = folder / "faketime-offset"
        self.zone = zone

    def set(self, moment):
        """From now on the door's clock reads `moment` (an aware datetime)
        and runs on from there."""
        offset = round(moment.timestamp() - time.time())
        self.path.write_text(f"{offset:+d}\n")

    def step(self, seconds):
        offset = int(self.path.read_text()) + seconds
        self.path.write_text(f"{offset:+d}\n")

    def env(self):
        return {"LD_PRELOAD": FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE": str(self.path),
                "FAKETIME_NO_CACHE": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": self.zone}


def let_time_pass(seconds):
    # The door's clock has to run through the change at the real rate; no
    # screen shows the moment it has, so this one wait is a plain one.
    time.sleep(seconds)


def play_on(caller):
    """A category chosen at the menu, and left again at its first question."""
    caller.reply(MENU_PROMPT, "1")
    caller.type("\r")
    caller.reply(QUESTION_PROMPT, "q\r", timeout=15)
    caller.wait_behind(MENU_PROMPT, timeout=15)


def quit_call(caller, door):
    caller.reply(MENU_PROMPT, "q\r", timeout=15)
    caller.reply(TOP_TEN, "n", timeout=15)
    assert door.wait_exit() == 0


def assert_call_went_on(caller, door):
    text = caller.text()
    assert TIMEOUT not in text and EXPIRED not in text, text
    quit_call(caller, door)
    written = door.written_back()
    # Two minutes at most went by, and the change gave none and took none.
    left = int(written[18])
    assert 58 <= left <= 60, written
    assert written[17] == str(left * 60)  # line 18, the seconds left, agrees


# Each change as the UTC moment of it, with the local times on either side.
DST_CHANGES = [
    ("Europe/Berlin", datetime.datetime(2026, 3, 29, 1, 0, tzinfo=UTC), "01:59", "03:00"),
    ("Europe/Berlin", datetime.datetime(2026, 10, 25, 1, 0, tzinfo=UTC), "02:59", "02:00"),
    ("America/New_York", datetime.datetime(2026, 3, 8, 7, 0, tzinfo=UTC), "01:59", "03:00"),
    ("America/New_York", datetime.datetime(2026, 11, 1, 6, 0, tzinfo=UTC), "01:59", "01:00"),
]


@pytest.mark.parametrize("zone,change,before,after", DST_CHANGES,
                         ids=["berlin-spring", "berlin-autumn", "new-york-spring",
                              "new-york-autumn"])
def test_a_daylight_saving_change_at_the_menu_keeps_the_call(start, caller, tmp_path, zone,
                                                             change, before, after):
    local = change.astimezone(zoneinfo.ZoneInfo(zone))
    assert local.strftime("%H:%M") == after
    assert (change - datetime.timedelta(seconds=1)).astimezone(
        zoneinfo.ZoneInfo(zone)).strftime("%H:%M") == before
    clock = FakedClock(tmp_path, zone)
    clock.set(change - datetime.timedelta(seconds=60))
    door = start(env=clock.env())
    caller.wait_behind(MENU_PROMPT, timeout=20)
    clock.set(change - datetime.timedelta(seconds=1))
    let_time_pass(2.5)
    play_on(caller)
    assert_call_went_on(caller, door)


@pytest.mark.parametrize("step", [-5, 3600, -3600], ids=["ntp-back-5s", "hour-ahead", "hour-back"])
def test_a_clock_step_while_the_caller_types_an_answer(start, caller, tmp_path, step):
    clock = FakedClock(tmp_path, "Europe/Berlin")
    clock.set(datetime.datetime(2026, 3, 14, 9, 0, tzinfo=UTC))
    door = start(env=clock.env(), files=questions())
    caller.reply(MENU_PROMPT, "1", timeout=20)
    caller.type("\r")
    caller.reply(QUESTION_PROMPT, "b", timeout=15)
    caller.wait_for(QUESTION_PROMPT + "b")
    clock.step(step)
    let_time_pass(1.5)
    caller.type("\r")
    caller.wait_for("Right! Blue it is.", timeout=15)
    caller.reply(QUESTION_PROMPT, "c\r", timeout=15)
    caller.wait_for("Right! Eight legs.", timeout=15)
    caller.wait_behind(MENU_PROMPT, timeout=15)
    assert_call_went_on(caller, door)


@pytest.mark.parametrize("step", [-5, 3600, -3600], ids=["ntp-back-5s", "hour-ahead", "hour-back"])
def test_a_clock_step_at_the_menu(start, caller, tmp_path, step):
    clock = FakedClock(tmp_path, "America/New_York")
    clock.set(datetime.datetime(2026, 3, 14, 15, 0, 10, tzinfo=UTC))
    door = start(env=clock.env())
    caller.wait_behind(MENU_PROMPT, timeout=20)
    clock.step(step)
    let_time_pass(1.5)
    play_on(caller)
    assert_call_went_on(caller, door)


def status_minutes(sysop, row):
    """The minutes right-aligned in columns 70-73 of a status row."""
    return int(sysop.row(row)[69:73])


def test_a_door_sys_logon_ahead_of_the_clock_counts_as_now(start, caller, tmp_path):
    # The BBS's clock is a minute fast: it wrote 10:00 at the door's 09:59
    # (20 seconds in, so that the door's first minute lasts the test).
    clock = FakedClock(tmp_path, "UTC")
    clock.set(datetime.datetime(2026, 3, 14, 9, 59, 20, tzinfo=UTC))
    door = start(env=clock.env(), sysop=True, drop_text=door_sys(extra={44: "10:00"}))
    sysop = door.sysop
    caller.wait_behind(MENU_PROMPT, timeout=20)
    wait_until(lambda: sysop.row(24)[74:79] == "10:00", 10, "the log-on time on row 24",
               door.report)
    assert status_minutes(sysop, 24) == 0  # minutes used
    assert status_minutes(sysop, 25) == 60  # minutes left
    quit_call(caller, door)
    assert door.written_back()[18] == "60"


def test_a_gtuser_logon_ahead_of_the_clock_counts_as_now(start, caller, tmp_path):
    # GTUSER.BBS: log-on 10:01 read at 10:00:30; the allowance is the
    # smaller limit, 45 minutes, with none used yet.
    clock = FakedClock(tmp_path, "UTC")
    clock.set(datetime.datetime(2026, 3, 14, 10, 0, 30, tzinfo=UTC))
    gtuser = "a JANE DOE X 38400,38400 ANSI 01/01/94 60 45 10:01" + CRLF
    door = start(env=clock.env(), drop="GTUSER.BBS", drop_text=gtuser,
                 config=["GTUSER.BBS", "Vantrel Test BBS", "Sam", "Sysop", "1", "1"])
    caller.wait_behind(MENU_PROMPT, timeout=20)
    play_on(caller)
    assert EXPIRED not in caller.text()
    quit_call(caller, door)
