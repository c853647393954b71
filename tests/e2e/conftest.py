import pytest

from harness import Caller


@pytest.fixture
def caller():
    c = Caller()
    yield c
    if not c.closed:
        c.hang_up()


@pytest.fixture
def door_cleanup():
    doors = []
    yield doors
    for d in doors:
        d.kill()
