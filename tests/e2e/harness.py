"""Runs the real door on a pseudo-terminal and reads the caller's screen
through pyte, an independent terminal emulator. The test holds the master
side of the pty as the caller's terminal; the door's line is the slave."""

import os
import pathlib
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import pyte

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
QUILLORY = os.environ.get("QUILLORY", str(ROOT / "build" / "quillory"))

CRLF = "\r\n"


def door_sys(name="Jane Doe", minutes=60, port="COM1:", speed="38400", graphics="GR",
             extra=None):
    """A 52-line DOOR.SYS for a remote caller."""
    lines = [""] * 52
    values = {
        1: port, 2: speed, 3: "8", 4: "1", 5: speed, 6: "Y", 7: "N", 8: "N", 9: "N",
        10: name, 11: "Springfield, IL", 12: "555-0100", 13: "555-0199", 14: "SECRET",
        15: "30", 16: "7", 17: "03/14/26", 18: str(minutes * 60), 19: str(minutes),
        20: graphics, 21: "24", 22: "N", 23: "1,2", 24: "1", 25: "12/31/29", 26: "12",
        27: "Z", 28: "3", 29: "4", 30: "0", 31: "1000", 32: "01/01/90",
        33: "C:\\BBS", 34: "C:\\BBS\\GEN", 35: "Sam Sysop", 36: "JD", 37: "02:00",
        38: "Y", 39: "Y", 40: "Y", 41: "7", 42: "0", 43: "03/14/26", 44: "10:00",
        45: "09:00", 46: "99", 47: "0", 48: "100", 49: "200", 50: "Nice caller",
        51: "0", 52: "3",
    }
    if extra:
        values.update(extra)
    for k, v in values.items():
        lines[k - 1] = v
    return CRLF.join(lines) + CRLF


class Caller:
    """The caller's terminal: a pty master whose output feeds a pyte screen.
    Answers the cursor-position request the way a terminal does, unless told
    to stay silent."""

    def __init__(self, answer_probe=True, rows=25, cols=80):
        self.master, self.slave = os.openpty()
        self.slave_path = os.ttyname(self.slave)
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self.answer_probe = answer_probe
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.closed = False
        if answer_probe:
            self.screen.write_process_input = self._reply
        else:
            self.screen.write_process_input = lambda data: None
        self.thread = threading.Thread(target=self._pump, daemon=True)
        self.thread.start()

    def _reply(self, data):
        if not self.closed:
            os.write(self.master, data.encode("latin-1"))

    def _pump(self):
        while not self.closed:
            try:
                ready, _, _ = select.select([self.master], [], [], 0.05)
            except (OSError, ValueError):
                return
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                if self.closed:
                    return
                time.sleep(0.02)
                continue
            if not data:
                return
            with self.lock:
                self.raw.extend(data)
                # NUL bytes follow every display-file line; a terminal shows nothing for them.
                self.stream.feed(data.replace(b"\0", b"").decode("cp437"))

    def release_slave(self):
        # The test keeps its own copy of the slave open: with no slave open at
        # all, reading the master fails, and the door opens the slave by path.
        pass

    def type(self, text, delay=0.0):
        for ch in text:
            os.write(self.master, ch.encode("cp437"))
            if delay:
                time.sleep(delay)

    def hang_up(self):
        # Stop the reader first: once closed, the descriptor numbers go to the
        # next test's terminal, which the old reader must never read from.
        self.closed = True
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)

    def text(self):
        with self.lock:
            return "\n".join(self.screen.display)

    def row(self, n):
        with self.lock:
            return self.screen.display[n - 1]

    def cursor(self):
        with self.lock:
            return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def colour_at(self, row, col):
        """(foreground name, bold) of a cell as pyte sees it."""
        with self.lock:
            ch = self.screen.buffer[row - 1][col - 1]
            return ch.fg, ch.bold

    def wait_for(self, needle, timeout=10.0, door=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if needle in self.text():
                return
            if door is not None and door.proc.poll() is not None and needle not in self.text():
                time.sleep(0.2)
                if needle in self.text():
                    return
                break
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for {needle!r}; screen:\n{self.text()}\n"
                             + (door.diagnostics() if door else ""))

    def wait_raw(self, needle: bytes, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                if needle in self.raw:
                    return
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for raw {needle!r}")


class Door:
    """The door in a temporary folder holding copies of the shipped data, a
    configuration file and a drop file."""

    def __init__(self, tmp_path, caller, drop="DOOR.SYS", drop_text=None, config=None,
                 env=None, args=None, data=True, faketime=None, files=None):
        self.dir = pathlib.Path(tmp_path)
        if data:
            for f in DATA.iterdir():
                if f.is_file():
                    shutil.copy(f, self.dir / f.name)
        for name, content in (files or {}).items():
            (self.dir / name).write_bytes(content)
        if drop_text is not None:
            (self.dir / drop).write_bytes(drop_text.encode("cp437"))
        if config is None:
            config = [drop, "Vantrel Test BBS", "Sam", "Sysop"]
        (self.dir / "door.cfg").write_bytes((CRLF.join(config) + CRLF).encode("cp437"))
        self.caller = caller
        full_env = dict(os.environ)
        full_env.update({"VANTREL_LINE": caller.slave_path, "TERM": "xterm"})
        full_env.pop("VANTREL_HEADLESS", None)
        if env:
            full_env.update(env)
        cmd = [QUILLORY] + (args if args is not None else ["door.cfg"])
        if faketime:
            full_env["LD_PRELOAD"] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
            full_env["FAKETIME"] = faketime
            full_env["FAKETIME_NO_CACHE"] = "1"
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(cmd, cwd=self.dir, env=full_env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self.stderr)
        caller.release_slave()

    def file(self, name):
        return (self.dir / name).read_bytes()

    def wait_exit(self, timeout=10.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("door did not exit; " + self.diagnostics())

    def diagnostics(self):
        self.stderr.seek(0)
        err = self.stderr.read().decode("utf-8", "replace")
        return f"door stderr:\n{err}" if err else ""

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


def lines_of(data: bytes):
    text = data.decode("cp437")
    assert text.endswith(CRLF)
    return text[:-2].split(CRLF)
