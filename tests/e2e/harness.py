"""Runs the real door and reads both screens through independent terminals.

The caller's terminal is a pseudo-terminal whose master the test holds; what
arrives there feeds pyte, a terminal emulator. The door's line is the slave
(VANTREL_LINE). The sysop's terminal, when a test wants one, is a window of
a private tmux server, 80x25, read with capture-pane and driven with
send-keys. Every wait has a deadline; a failed wait prints both screens.

The one step every test takes is `reply(prompt, keys)`: wait until the door
has drawn the prompt and stands behind it (the cursor right after its last
character, the door waiting for input there), then type. A wait on the
caller's screen also sees a screen the door shows only briefly: the caller's
terminal checks the waits after each screen it draws."""

import os
import pathlib
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import pyte

ROOT = pathlib.Path(__file__).resolve().parents[2]
DATA = ROOT / "data"
QUILLORY = os.environ.get("QUILLORY", str(ROOT / "build" / "quillory"))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

# The door's clock for journeys that are not about real time: ten times
# fast from a fixed moment, so the kit's own delays (the opening, verdicts,
# notices) pass in a tenth of the time. A minute of the call is six seconds.
QUICK = "@2026-03-14 10:00:00 x10"

CRLF = "\r\n"
OLD_MTIME = 946684800  # 2000-01-01: a drop file written back gets a newer time

# The game's prompts as the caller's screen shows them (a test waits for one
# before it types), and the user a test runs the door as when it needs one
# without rights.
MENU = "Select 1, 2, 3, H or Q to Quit:"
QUESTION = "Select A, B, C, D or Q to Quit:"
TOP_TEN = "Would you like to see the Top Ten List? [Y/n] >"
NOBODY = 65534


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


QUESTIONS = [
    "What colour is the sky on a clear day?", "A) Green", "B) Blue", "C) Red", "D) Black", "B",
    "`Right!` Blue it is.", "Sorry! The answer was B) Blue.",
    "How many legs has a spider?", "A) Six", "B) Ten", "C) Eight", "D) Four", "C",
    "`Right!` Eight legs.", "Sorry! The answer was C) Eight.",
]


def questions(lines=QUESTIONS, name="quest1.dat"):
    """A small question file: two records unless told otherwise."""
    return {name: (CRLF.join(lines) + CRLF).encode("cp437")}


def centre_column(text):
    """Where the door starts a centred line of this many characters."""
    room = 80 - len(text)
    return room // 2 if room > 1 else 1


# Where a screen ends: the door clears the screen with ESC [2J (ANSI) or a
# form feed (plain text). The caller's terminal checks its waits before each.
SCREEN_ENDS = re.compile(r"(?=\x1b\[2J|\x0c)")


def behind(prompt, rows, cursor):
    """Whether the cursor stands right behind the prompt, blanks aside: the
    door has drawn it and waits for input there."""
    row, col = cursor
    if not 1 <= row <= len(rows):
        return False
    return rows[row - 1][:col - 1].rstrip().endswith(prompt.rstrip())


class Watch:
    """A condition on a screen, (rows, cursor) -> bool, that holds once it
    has held at any moment since the watch began."""

    def __init__(self, condition):
        self.condition = condition
        self.seen = False

    def check(self, rows, cursor):
        if not self.seen and self.condition(rows, cursor):
            self.seen = True
        return self.seen


def lines_of(data: bytes):
    text = data.decode("cp437")
    assert text.endswith(CRLF)
    return text[:-2].split(CRLF)


def wait_until(condition, timeout, what, report=lambda: "", gone=lambda: False):
    """Polls `condition` until it holds or the deadline passes. Once `gone`
    holds (the door has exited), only a short grace remains for what is
    still on its way."""
    deadline = time.monotonic() + timeout
    while True:
        if condition():
            return
        now = time.monotonic()
        if now >= deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}\n{report()}")
        if gone():
            deadline = min(deadline, now + 0.5)
        time.sleep(0.02)


class Caller:
    """The caller's terminal: a pty master whose output feeds a pyte screen.
    Answers the cursor-position request the way a terminal does, unless told
    to stay silent."""

    def __init__(self, answer_probe=True, rows=25, cols=80):
        self.master, self.slave = os.openpty()
        self.slave_path = os.ttyname(self.slave)
        self.screen = pyte.Screen(cols, rows)
        self.stream = pyte.Stream(self.screen)
        self.raw = bytearray()
        self.lock = threading.Lock()
        self.closed = False
        self.door = None  # set by Door, for the reports of failed waits
        self.watches = []
        self.reading = False
        self.last_arrival = time.monotonic()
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
            self.reading = True
            try:
                data = os.read(self.master, 65536)
            except OSError:
                self.reading = False
                if self.closed:
                    return
                time.sleep(0.02)
                continue
            if not data:
                self.reading = False
                return
            with self.lock:
                self.raw.extend(data)
                # NUL bytes follow every display-file line; a terminal shows nothing for them.
                self.feed(data.replace(b"\0", b"").decode("cp437"))
                self.last_arrival = time.monotonic()
            self.reading = False

    def settled(self, quiet=0.1):
        """Whether everything the door sent has been drawn: nothing waits on
        the line or in the reader, and nothing came for `quiet` seconds (a
        pseudo-terminal hands bytes over a moment after they are written)."""
        if self.closed or not self.thread.is_alive():
            return True
        if self.reading or select.select([self.master], [], [], 0)[0]:
            return False
        return time.monotonic() - self.last_arrival >= quiet

    def feed(self, text):
        """Draws what arrived, one screen at a time, checking the waits
        before each clear: a screen that was up for a moment counts. Called
        with the lock held."""
        for piece in SCREEN_ENDS.split(text):
            self._check_watches()
            self.stream.feed(piece)
        self._check_watches()

    def _check_watches(self):
        watches = getattr(self, "watches", ())
        if watches:
            rows = self.screen.display
            cursor = (self.screen.cursor.y + 1, self.screen.cursor.x + 1)
            for w in watches:
                w.check(rows, cursor)

    def _wait_screen(self, condition, timeout, what, door=None):
        """Waits until condition(rows, cursor) holds on the caller's screen,
        now or at any moment from now on."""
        if door is not None:
            self.door = door
        watch = Watch(condition)
        watches = getattr(self, "watches", None)
        with self.lock:
            if watches is not None:
                watches.append(watch)

        def holds():
            with self.lock:
                return watch.check(self.screen.display,
                                   (self.screen.cursor.y + 1, self.screen.cursor.x + 1))

        try:
            wait_until(holds, timeout, what, self.report, self._door_gone)
        finally:
            with self.lock:
                if watches is not None:
                    watches.remove(watch)

    def release_slave(self):
        """Nothing to do: the test keeps its copy of the slave until hang_up."""

    def type(self, text):
        os.write(self.master, text.encode("cp437"))

    def hang_up(self):
        """Closes the caller's side of the line, as a modem drops the carrier.
        The test's own copy of the slave goes too, so the door's is the last."""
        if self.closed:
            return
        self.closed = True
        self.thread.join(timeout=1)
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

    def cells(self):
        """The screen's rows as lists of (character, foreground, background,
        bold), as pyte sees them."""
        with self.lock:
            return [[(ch.data, ch.fg, ch.bg, ch.bold)
                     for ch in (self.screen.buffer[r][c] for c in range(self.screen.columns))]
                    for r in range(self.screen.lines)]

    def colour_at(self, row, col):
        """(foreground name, bold) of a cell as pyte sees it."""
        with self.lock:
            ch = self.screen.buffer[row - 1][col - 1]
            return ch.fg, ch.bold

    def find(self, needle):
        """(row, column), 1-based, of the first place the text shows, or None."""
        with self.lock:
            for r, line in enumerate(self.screen.display, 1):
                c = line.find(needle)
                if c >= 0:
                    return r, c + 1
        return None

    def mark(self):
        """A point in what the caller received, for waits on what comes after."""
        with self.lock:
            return len(self.raw)

    def received_since(self, mark):
        with self.lock:
            return bytes(self.raw[mark:])

    def report(self):
        if self.door is not None:
            return self.door.report()
        return f"caller's screen:\n{self.text()}"

    def where(self):
        """The cursor, for reports."""
        row, col = self.cursor()
        return f"(cursor at row {row}, column {col})"

    def _door_gone(self):
        return self.door is not None and self.door.exited()

    def wait_for(self, needle, timeout=10.0, door=None):
        """Waits until the text shows on the caller's screen."""
        self._wait_screen(lambda rows, cursor: needle in "\n".join(rows), timeout,
                          f"{needle!r} on the caller's screen", door)

    def wait_behind(self, prompt, timeout=10.0, door=None):
        """Waits until the door has drawn the prompt and the cursor stands
        right behind it."""
        self._wait_screen(lambda rows, cursor: behind(prompt, rows, cursor), timeout,
                          f"the cursor behind {prompt!r} on the caller's screen", door)

    def reply(self, prompt, keys, timeout=10.0, door=None):
        """Waits until the door has drawn the prompt and waits behind it for
        input, then types the keys."""
        self.wait_behind(prompt, timeout, door)
        self.type(keys)

    def wait_cursor(self, row, col, timeout=10.0, door=None):
        """Waits until the cursor stands at (row, column)."""
        self._wait_screen(lambda rows, cursor: cursor == (row, col), timeout,
                          f"the caller's cursor at {(row, col)}", door)

    def wait_raw(self, needle: bytes, timeout=10.0):
        """Waits until the bytes have arrived on the line at all."""
        wait_until(lambda: needle in self.received_since(0), timeout, f"{needle!r} on the line",
                   self.report, self._door_gone)

    def wait_row(self, n, text, timeout=10.0):
        """Waits until row n holds just this text, blanks aside."""
        self._wait_screen(lambda rows, cursor: rows[n - 1].strip() == text.strip(), timeout,
                          f"{text!r} alone on the caller's row {n}")

    def wait_after(self, mark, needle: bytes, timeout=10.0):
        """Waits until the bytes arrive after `mark`."""
        wait_until(lambda: needle in self.received_since(mark), timeout,
                   f"{needle!r} on the line", self.report, self._door_gone)


COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
SGR_OR_CHAR = re.compile(r"\x1b\[([0-9;]*)m|\x1b\[[0-9;?]*[A-Za-z]|(.)")

TMUX_CONF = """\
set -g remain-on-exit on
set -g status off
set -g default-terminal tmux-256color
"""


def _zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return False


class Sysop:
    """The sysop's terminal: the one 80x25 window of a private tmux server,
    running the door."""

    def __init__(self, command, env, cwd):
        self.work = pathlib.Path(tempfile.mkdtemp(prefix="quillory-tmux-"))
        conf = self.work / "tmux.conf"
        conf.write_text(TMUX_CONF)
        # The server's socket lives in the test's own folder: tests running
        # at once never share a server, and nothing is left in /tmp/tmux-*.
        self.socket = str(self.work / "tmux.sock")
        self.tmux_env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.tmux_env.pop("TMUX", None)
        assignments = [f"{k}={v}" for k, v in env.items()]
        self._tmux("-f", str(conf), "new-session", "-d", "-x", "80", "-y", "25", "-s", "door",
                   "-c", str(cwd), "--", "env", "-u", "VANTREL_HEADLESS", *assignments, *command)
        self.pid = int(self._tmux("display-message", "-p", "-t", "door", "#{pane_pid}"))
        self.server_pid = int(self._tmux("display-message", "-p", "#{pid}"))
        self.report = lambda: f"sysop's screen:\n{self.text()}"

    def _tmux(self, *args):
        done = subprocess.run(["tmux", "-u", "-S", self.socket, *args], env=self.tmux_env,
                              capture_output=True, text=True, timeout=10)
        if done.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)} failed: {done.stderr}")
        return done.stdout.strip("\n")

    def cells(self):
        """The window's rows as lists of (character, foreground, background,
        bright), read from the colour codes of capture-pane -e."""
        dump = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "door")
        fg, bg, bright_fg, bold = "default", "default", False, False
        rows = []
        # Each row goes on with the attributes the row before it ended in.
        for line in dump.split("\n")[:25]:
            row = []
            for m in SGR_OR_CHAR.finditer(line):
                if m.group(2) is not None:
                    row.append((m.group(2), fg, bg, bright_fg or bold))
                    continue
                for code in [int(c) for c in m.group(1).split(";") if c] or [0]:
                    if code == 0:
                        fg, bg, bright_fg, bold = "default", "default", False, False
                    elif code in (1, 22):
                        bold = code == 1
                    elif 30 <= code <= 37 or 90 <= code <= 97:
                        fg, bright_fg = COLOURS[code % 10], code >= 90
                    elif code == 39:
                        fg, bright_fg = "default", False
                    elif 40 <= code <= 47 or 100 <= code <= 107:
                        bg = COLOURS[code % 10]
                    elif code == 49:
                        bg = "default"
            rows.append(row)
        return rows

    def text(self):
        return "\n".join(self.rows())

    def rows(self):
        dump = self._tmux("capture-pane", "-p", "-N", "-t", "door").split("\n")
        return (dump + [""] * 25)[:25]

    def row(self, n):
        return self.rows()[n - 1]

    def find(self, needle):
        """(row, column), 1-based, of the first place the text shows, or None."""
        for r, line in enumerate(self.rows(), 1):
            c = line.find(needle)
            if c >= 0:
                return r, c + 1
        return None

    def colour_at(self, row, col):
        """(foreground, background, bright) of a cell; yellow is bright brown."""
        return self.cells()[row - 1][col - 1][1:]

    def cursor(self):
        """(row, column), 1-based, of the window's cursor."""
        x, y = self._tmux("display-message", "-p", "-t", "door",
                          "#{cursor_x} #{cursor_y}").split(" ")
        return int(y) + 1, int(x) + 1

    def wait_for(self, needle, timeout=10.0):
        """Waits until the text shows on the sysop's screen."""
        wait_until(lambda: needle in self.text(), timeout, f"{needle!r} on the sysop's screen",
                   self.report)

    def wait_behind(self, prompt, timeout=10.0):
        """Waits until the door has drawn the prompt on the sysop's screen
        and the cursor stands right behind it."""
        wait_until(lambda: behind(prompt, self.rows(), self.cursor()), timeout,
                   f"the cursor behind {prompt!r} on the sysop's screen", self.report)

    def reply(self, prompt, text="", keys=(), timeout=10.0):
        """Waits until the prompt is drawn with the cursor behind it, then
        types the text (a CR is the Enter key) and sends the named keys."""
        self.wait_behind(prompt, timeout)
        if text:
            self.type(text)
        if keys:
            self.keys(*keys)

    def keys(self, *keys):
        """Keys as tmux names them (F10, Escape, Home, Up) or literal text."""
        self._tmux("send-keys", "-t", "door", *keys)

    def type(self, text):
        self._tmux("send-keys", "-t", "door", "-l", text)

    def _ending(self):
        # The pane may read as dead (its terminal closed) a moment before
        # tmux has collected the exit status.
        return self._tmux("display-message", "-p", "-t", "door",
                          "#{pane_dead} #{pane_dead_status} #{pane_dead_signal}").split(" ")

    def dead(self):
        dead, status, sig = self._ending()
        if dead == "1" and status == sig == "" and _zombie(self.pid):
            # Now and then tmux misses the SIGCHLD of a pane's process and
            # leaves it unreaped; remind the server.
            os.kill(self.server_pid, signal.SIGCHLD)
        return dead == "1" and (status != "" or sig != "")

    def exit_status(self):
        """The exit code, or minus the signal that ended the door."""
        _, status, sig = self._ending()
        return int(status) if status else -int(sig)

    def close(self):
        try:
            self._tmux("kill-server")
        except (AssertionError, subprocess.TimeoutExpired):
            pass
        shutil.rmtree(self.work, ignore_errors=True)


class Door:
    """The door in a temporary folder holding copies of the shipped data, a
    configuration file and a drop file. Without `sysop` it runs headless;
    with it, inside tmux, whose window is the sysop's terminal."""

    def __init__(self, tmp_path, caller=None, drop="DOOR.SYS", drop_text=None, config=None,
                 env=None, args=None, data=True, faketime=None, files=None, missing=(),
                 sysop=False):
        self.dir = pathlib.Path(tmp_path)
        if data:
            for f in DATA.iterdir():
                if f.is_file() and f.name not in missing:
                    shutil.copy(f, self.dir / f.name)
        for name, content in (files or {}).items():
            (self.dir / name).write_bytes(content)
        self.drop = drop
        if drop_text is not None:
            (self.dir / drop).write_bytes(drop_text.encode("cp437"))
            os.utime(self.dir / drop, (OLD_MTIME, OLD_MTIME))
        if config is None:
            config = [drop, "Vantrel Test BBS", "Sam", "Sysop"]
        (self.dir / "door.cfg").write_bytes((CRLF.join(config) + CRLF).encode("cp437"))
        self.caller = caller
        self.sysop = None
        self.proc = None
        door_env = {"LANG": "C.UTF-8", "SHELL": "/bin/sh"}
        if caller is not None:
            door_env["VANTREL_LINE"] = caller.slave_path
            caller.door = self
        if faketime:
            door_env.update(LD_PRELOAD=FAKETIME_LIB, FAKETIME=faketime, FAKETIME_NO_CACHE="1")
        door_env.update(env or {})
        cmd = [QUILLORY] + (args if args is not None else ["door.cfg"])
        self.stderr = tempfile.TemporaryFile()
        if sysop:
            self.sysop = Sysop(cmd, door_env, self.dir)
            self.sysop.report = self.report
            self.pid = self.sysop.pid
        else:
            full_env = dict(os.environ, TERM="xterm", **door_env)
            full_env.pop("VANTREL_HEADLESS", None)
            self.proc = subprocess.Popen(cmd, cwd=self.dir, env=full_env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=self.stderr)
            self.pid = self.proc.pid

    def file(self, name):
        return (self.dir / name).read_bytes()

    def written_back(self):
        """The drop file's lines, after checking the door wrote it anew."""
        path = self.dir / self.drop
        assert path.stat().st_mtime > OLD_MTIME, f"{self.drop} was not written back"
        return lines_of(path.read_bytes())

    def untouched(self):
        return (self.dir / self.drop).stat().st_mtime == OLD_MTIME

    def exited(self):
        if getattr(self, "sysop", None):
            return self.sysop.dead()
        return self.proc.poll() is not None

    def exit_status(self):
        sysop = getattr(self, "sysop", None)
        return sysop.exit_status() if sysop else self.proc.returncode

    def wait_exit(self, timeout=10.0):
        """Waits until the door has exited and the caller's terminal has
        drawn the last of what it sent; the exit code."""
        wait_until(self.exited, timeout, "the door to exit", self.report)
        if self.caller is not None and hasattr(self.caller, "settled"):
            wait_until(self.caller.settled, 5, "the caller's terminal to draw the last bytes",
                       self.report)
        return self.exit_status()

    def signal(self, sig):
        os.kill(self.pid, sig)

    def report(self):
        parts = []
        if self.caller is not None:
            where = self.caller.where() if hasattr(self.caller, "where") else ""
            parts.append(f"caller's screen {where}:\n{self.caller.text()}")
        if getattr(self, "sysop", None) is not None:
            try:
                row, col = self.sysop.cursor()
                parts.append(f"sysop's screen (cursor at row {row}, column {col}):\n"
                             f"{self.sysop.text()}")
            except AssertionError as e:
                parts.append(f"sysop's screen unreadable: {e}")
        self.stderr.seek(0)
        err = self.stderr.read().decode("utf-8", "replace")
        if err:
            parts.append(f"door stderr:\n{err}")
        return "\n".join(parts)

    def diagnostics(self):
        return self.report()

    def kill(self):
        if getattr(self, "sysop", None):
            try:
                if not self.sysop.dead():
                    os.kill(self.pid, signal.SIGKILL)
            except (AssertionError, ProcessLookupError):
                pass
            self.sysop.close()
        elif self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def connect(port, deadline_s=10.0):
    """Connects to 127.0.0.1:port, trying until the listener is up or the deadline passes."""
    deadline = time.monotonic() + deadline_s
    while True:
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)
