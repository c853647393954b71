import pytest

from harness import Caller, Door, door_sys


@pytest.fixture
def caller():
    c = Caller()
    yield c
    c.hang_up()


@pytest.fixture
def start(tmp_path, caller):
    """Starts the door in the test's folder with the caller on its line and
    a DOOR.SYS for 60 minutes, unless told otherwise; ends it afterwards."""
    doors = []

    def start_door(**kw):
        kw.setdefault("drop_text", door_sys())
        door = Door(tmp_path, kw.pop("caller", caller), **kw)
        doors.append(door)
        return door

    yield start_door
    for d in doors:
        d.kill()


@pytest.fixture
def door_cleanup():
    """A list the test appends its doors to; each is killed afterwards."""
    doors = []
    yield doors
    for d in doors:
        d.kill()
