"""The InterBBS league with the real mailer: three boards (the hub H and the
members A and B), each with its own binkd on a free 127.0.0.1 port, its own
node folder, outbound and inbound, all in the test's folder. Scores played
through the real door go out with `quillory --league send`, binkd carries
them, `toss` applies them, and the standings come back the same way.

The league's commands and the calls run on one fixed day (faketime), so
every score falls in one season whatever the machine's date."""

import os
import pathlib
import re
import signal
import socket
import subprocess
import threading
import time

import pytest

from harness import (MENU, QUESTION, QUESTIONS, QUICK, QUILLORY, TOP_TEN, Caller, Door, door_sys,
                     free_port, questions, wait_until)

PRESS_ENTER = "Press <ENTER> to Continue"
# The day the calls are played (QUICK) and the league's commands run.
LEAGUE_DAY = "@2026-03-14 12:00:00"
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
BINKD = "/usr/sbin/binkd"
# Three questions, so four players can score 30, 20, 10 and 0 and rank alike
# on every run, whatever the order of their calls.
THREE = QUESTIONS + ["Which is a prime number?", "A) Four", "B) Six", "C) Nine", "D) Seven", "D",
                     "`Right!` Seven.", "Sorry! The answer was D) Seven."]
ZONE = 21
ADDRESS = {"H": "21:1/100", "A": "21:1/101", "B": "21:1/102", "Z": "21:1/109"}
NAMES = {"H": "Hub BBS", "A": "Alpha BBS", "B": "Beta BBS", "Z": "Zed BBS"}
PASSWORD = "league-test"


def bso_name(address):
    """The BSO base name of a zone:net/node in our zone."""
    net, node = address.split(":")[1].split("/")
    return f"{int(net):04x}{int(node):04x}"


class Board:
    """One board: node folder, outbound, inbound and a binkd of its own."""

    def __init__(self, root, board):
        self.board = board
        self.dir = root / board
        self.node = self.dir / "node"
        self.out = self.dir / "outbound"
        self.inbound = self.dir / "inbound"
        for d in (self.node, self.out, self.inbound, self.dir / "insecure", self.dir / "partial"):
            d.mkdir(parents=True, exist_ok=True)
        self.address = ADDRESS[board]
        self.port = free_port()
        self.peers = {}  # board -> port binkd calls it on
        self.server = None
        self.public = self.league("keygen").stdout.strip()

    def league(self, command, check=True, timeout=60, **kw):
        env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=LEAGUE_DAY,
                   FAKETIME_NO_CACHE="1")
        done = subprocess.run([QUILLORY, "--league", command], cwd=self.node, env=env,
                              capture_output=True, text=True, timeout=timeout, **kw)
        if check:
            assert done.returncode == 0, f"{self.board} {command}: {done.stderr}{done.stdout}"
        return done

    def configure(self, hub, members=()):
        lines = [f"league = Trivia Masters", f"board = {self.board}",
                 f"board_name = {NAMES[self.board]}", f"address = {self.address}",
                 f"hub = {hub.address}", f"outbound = {self.out}", f"inbound = {self.inbound}"]
        if self is hub:
            lines.append("members = members.txt")
            (self.node / "members.txt").write_text(
                "".join(f"{m.board} {m.address} {m.public} {NAMES[m.board]}\n" for m in members))
        else:
            lines.append(f"hub_key = {hub.public}")
        (self.node / "league.cfg").write_text("\n".join(lines) + "\n")

    def binkd_config(self):
        d = self.dir
        text = [f"domain fidonet {self.out} {ZONE}", f"address {self.address}@fidonet",
                f'sysname "{NAMES[self.board]}"', 'sysop "Sysop"', 'location "Test"',
                "nodeinfo 115200,TCP,BINKP", f"iport {self.port}", f"pid-file {d}/binkd.pid",
                f"log {d}/binkd.log", "loglevel 4", "conlog 0", f"inbound {self.inbound}",
                f"inbound-nonsecure {d}/insecure", f"temp-inbound {d}/partial",
                "kill-dup-partial-files"]
        for board, port in self.peers.items():
            text.append(f"node {ADDRESS[board]}@fidonet 127.0.0.1:{port} {PASSWORD}")
        path = d / "binkd.conf"
        path.write_text("\n".join(text) + "\n")
        return path

    def start_binkd(self):
        self.server = subprocess.Popen([BINKD, "-s", str(self.binkd_config())],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self._listening, 10, f"binkd of {self.board} listening on {self.port}")

    def _listening(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.port)) == 0

    def poll(self, other, timeout=30):
        """One session with the other board, as the mailer's event would run it."""
        done = subprocess.run([BINKD, "-p", "-P", f"{other.address}@fidonet",
                               str(self.binkd_config())], capture_output=True, text=True,
                              timeout=timeout)
        assert done.returncode == 0, done.stderr
        return done

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.send_signal(signal.SIGTERM)
            try:
                self.server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def packets(self):
        return sorted(p.name for p in self.inbound.glob("*.qlp"))

    def bad(self):
        folder = self.dir / "bad"
        return sorted(p.name for p in folder.iterdir()) if folder.exists() else []

    def bulletin(self):
        return (self.node / "LEAGUE.BLT").read_bytes().decode("cp437").split("\r\n")

    def table(self):
        return (self.node / "LEAGUE.TAB").read_text()

    def applied(self):
        """The table's scores and what it applied (not when standings last went out)."""
        path = self.node / "LEAGUE.TAB"
        lines = path.read_text().splitlines() if path.exists() else []
        return [l for l in lines if l.startswith(("best ", "applied "))]

    def flow_file(self, to):
        return self.out / f"{bso_name(to.address)}.flo"

    def journal(self, scores, first=1):
        """Entries as the quit sequence writes them (LEAGUE.JNL's documented
        form), numbered from `first`."""
        lines = ["QUILLORY-LEAGUE-JOURNAL 1", f"next {first + len(scores)}"]
        for n, (points, name) in enumerate(scores, first):
            lines.append(f"score {n} 2026-03-14T11:00:00Z {points} {name}")
        (self.node / "LEAGUE.JNL").write_text("\n".join(lines) + "\n")


@pytest.fixture
def league(tmp_path):
    """H, A and B set up as two sysops would: keys made and exchanged, the
    league configured, binkd running on each."""
    boards = {b: Board(tmp_path, b) for b in ("H", "A", "B")}
    hub = boards["H"]
    for member in ("A", "B"):
        boards[member].peers["H"] = hub.port
        hub.peers[member] = boards[member].port
    hub.configure(hub, [boards["A"], boards["B"]])
    boards["A"].configure(hub)
    boards["B"].configure(hub)
    try:
        for b in boards.values():
            b.start_binkd()
        yield boards
    finally:
        for b in boards.values():
            b.stop()


def play(board, name, right, door_cleanup, standings=False):
    """A whole call on the board's node: category 1 (three questions), `right`
    of them answered right, then Q. The league's screen follows the top
    ten; with `standings` it shows them, and is returned, otherwise it says
    that none are there yet."""
    caller = Caller()
    try:
        door = Door(board.node, caller, drop_text=door_sys(name=name), files=questions(THREE),
                    faketime=QUICK)
        door_cleanup.append(door)
        caller.reply(MENU, "1", timeout=20)
        caller.type("\r")
        for n, (question, key) in enumerate(
                [("What colour is the sky", "b"), ("How many legs", "c"),
                 ("Which is a prime", "d")]):
            caller.wait_for(question, timeout=15)
            caller.reply(QUESTION, (key if right > n else "a") + "\r")
        caller.wait_behind(MENU, timeout=20)
        caller.type("q\r")
        caller.reply(TOP_TEN, "n", timeout=20)
        # The league's screen: its standings, or word that none came yet.
        caller.wait_for("League: Trivia Masters" if standings else "league's standings",
                        timeout=15)
        caller.wait_behind(PRESS_ENTER, timeout=15)
        screen = caller.text()
        caller.type("\r")
        assert door.wait_exit(timeout=15) == 0
        return screen if standings else None
    finally:
        caller.hang_up()


def around(boards):
    """The members send and poll, the hub tosses, the members poll and toss."""
    hub = boards["H"]
    for m in ("A", "B"):
        boards[m].league("send")
        boards[m].poll(hub)
    hub.league("toss")
    for m in ("A", "B"):
        boards[m].poll(hub)
        boards[m].league("toss")


def test_three_boards_show_the_same_standings(league, door_cleanup):
    a, b, hub = league["A"], league["B"], league["H"]
    play(a, "Jane Doe", 3, door_cleanup)
    play(b, "Bob Smith", 1, door_cleanup)
    play(hub, "Hal Hub", 2, door_cleanup)
    play(a, "Ann Other", 0, door_cleanup)
    assert "Scores not yet sent: 2." in a.league("status").stdout

    a.league("send")
    flow = a.flow_file(hub).read_text()
    assert re.fullmatch(rf"\^{re.escape(str(a.out))}/league-a-1\.qlp\n", flow)
    a.poll(hub)
    assert not a.flow_file(hub).exists()  # sent, and deleted by the mailer
    assert hub.packets() == ["league-a-1.qlp"]
    b.league("send")
    b.poll(hub)
    hub.league("toss")
    assert hub.packets() == []
    assert sorted(p.name for p in hub.out.glob("*.qlp")) == ["league-h-1-a.qlp", "league-h-1-b.qlp"]
    for m in (a, b):
        m.poll(hub)
        assert m.packets() == ["league-h-1-" + m.board.lower() + ".qlp"]
        m.league("toss")
        assert m.packets() == []

    standings = [board.bulletin() for board in (hub, a, b)]
    for lines in standings[1:]:
        assert lines[:1] + lines[2:] == standings[0][:1] + standings[0][2:]
    rows = standings[0]
    assert "Season March 2026" in rows[1]
    expected = [("Jane Doe", "Alpha BBS", 30), ("Hal Hub", "Hub BBS", 20),
                ("Bob Smith", "Beta BBS", 10), ("Ann Other", "Alpha BBS", 0)]
    for n, (name, board, points) in enumerate(expected, 1):
        assert re.match(rf"\s+{n}\. {name}\s+{board}\s+{points}  03-14-2026$", rows[2 + n]), rows[2 + n]
    assert re.match(r"\s+1\. Alpha BBS \(A\)\s+2 players\s+30$", rows[14])
    assert re.match(r"\s+2\. Hub BBS \(H\)\s+1 player\s+20$", rows[15])
    assert re.match(r"\s+3\. Beta BBS \(B\)\s+1 player\s+10$", rows[16])
    assert "Last packet sent: number 1 with 2 score(s)" in a.league("status").stdout
    status = hub.league("status").stdout
    assert "Member A (Alpha BBS, 21:1/101): last packet 1" in status
    assert "Member B (Beta BBS, 21:1/102): last packet 1" in status

    # The next caller on A sees the league's standings after the top ten.
    screen = play(a, "Cy Clone", 0, door_cleanup, standings=True)
    assert "1. Jane Doe" in screen and "Alpha BBS" in screen
    assert "3. Bob Smith" in screen


def tampered(boards, hub):
    a = boards["A"]
    path = next(a.out.glob("league-a-*.qlp"))
    text = path.read_text()
    path.write_text(text.replace(" 150 ", " 990 "))
    return "signature does not match"


def replayed(boards, hub):
    a = boards["A"]
    first = next(a.out.glob("league-a-*.qlp"))
    old = first.read_bytes()
    a.poll(hub)
    hub.league("toss")
    a.journal([(160, "Jane Doe")], first=2)
    a.league("send")
    a.poll(hub)
    hub.league("toss")
    again = a.out / "league-a-1-again.qlp"
    again.write_bytes(old)
    with open(a.flow_file(hub), "a") as f:
        f.write(f"^{again}\n")
    return "replayed: number 1, board A is at 2"


def unknown_board(boards, hub, root=None):
    a = boards["A"]
    stranger = Board(a.dir.parent, "Z")
    stranger.configure(hub)
    stranger.journal([(100, "Zed")])
    stranger.league("send")
    packet = next(stranger.out.glob("league-z-*.qlp"))
    moved = a.out / packet.name
    moved.write_bytes(packet.read_bytes())
    with open(a.flow_file(hub), "a") as f:
        f.write(f"^{moved}\n")
    return "not on the member list"


def garbage(boards, hub):
    a = boards["A"]
    junk = a.out / "junk.qlp"
    junk.write_bytes(os.urandom(3000))
    with open(a.flow_file(hub), "a") as f:
        f.write(f"^{junk}\n")
    return "malformed"


@pytest.mark.parametrize("make_bad", [tampered, replayed, unknown_board, garbage],
                         ids=lambda f: f.__name__)
def test_bad_packets_go_to_bad_and_the_table_stays(league, make_bad):
    a, hub = league["A"], league["H"]
    a.journal([(150, "Jane Doe")])
    a.league("send")
    reason = make_bad(league, hub)
    before = hub.applied()
    a.poll(hub)
    toss = hub.league("toss")
    assert hub.packets() == []
    bad_lines = [l for l in toss.stderr.splitlines() if "bad packet" in l]
    assert len(bad_lines) == 1, toss.stderr
    assert reason in bad_lines[0] and "moved to" in bad_lines[0] and str(hub.dir / "bad") in bad_lines[0]
    assert len(hub.bad()) == 1
    after = hub.applied()
    if make_bad in (tampered, replayed):
        assert after == before
    else:
        # The good packet that came beside the bad one went in, alone.
        assert before == []
        assert [l for l in after if l.startswith("best ")] == [
            "best 2026-03 A 2026-03-14T11:00:00Z 150 Jane Doe"]


class Relay:
    """A TCP relay between two binkd, sending on at `rate` bytes a second
    (None: at once), counting what went from the caller to the called."""

    def __init__(self, port, rate):
        self.target = port
        self.rate = rate
        self.sent = 0
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(4)
        self.port = self.listener.getsockname()[1]
        self.closed = False
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target))
            self.sockets += [client, server]
            threading.Thread(target=self._pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, False), daemon=True).start()

    def _pump(self, src, dst, outgoing):
        try:
            while not self.closed:
                data = src.recv(1024 if self.rate else 65536)
                if not data:
                    break
                dst.sendall(data)
                if outgoing:
                    self.sent += len(data)
                    if self.rate:
                        time.sleep(len(data) / self.rate)
        except OSError:
            pass
        finally:
            for s in (src, dst):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        """Cuts every connection at once, as a line that drops."""
        self.closed = True
        self.listener.close()
        for s in self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def test_binkd_killed_mid_transfer_delivers_at_the_next_poll(league):
    a, hub = league["A"], league["H"]
    scores = [(10 * (n % 50), f"Player {n}") for n in range(1, 1001)]
    a.journal(scores)
    a.league("send")
    packet = next(a.out.glob("league-a-*.qlp"))
    relay = Relay(hub.port, rate=4000)
    try:
        a.peers["H"] = relay.port
        # binkd runs its session in a child of its own: the whole group goes.
        client = subprocess.Popen([BINKD, "-p", "-P", f"{hub.address}@fidonet",
                                   str(a.binkd_config())], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        # The hub's binkd keeps what it has received so far in its partial folder.
        partial = hub.dir / "partial"
        wait_until(lambda: any(f.stat().st_size > 0 for f in partial.iterdir()), 30,
                   "part of the packet at the hub")
        os.killpg(client.pid, signal.SIGKILL)
        relay.close()
        client.wait()
        wait_until(lambda: not group_alive(client.pid), 10, "the killed binkd's session to go")
    finally:
        relay.close()
    wait_until(lambda: not list(hub.out.glob("*.bsy")), 10, "the hub's binkd to end the session")
    # The busy and call flags the killed binkd left, which binkd's
    # kill-old-bsy (or the sysop) clears.
    for flag in [*a.out.glob("*.bsy"), *a.out.glob("*.csy")]:
        flag.unlink()
    assert hub.packets() == []
    assert packet.exists() and a.flow_file(hub).exists()  # still to go
    hub.league("toss")
    a.peers["H"] = hub.port
    a.poll(hub)
    assert hub.packets() == [packet.name]
    assert not packet.exists()
    hub.league("toss")
    best = [l for l in hub.table().splitlines() if l.startswith("best ")]
    assert len(best) == 1000
    assert len(set(best)) == 1000
    # A second poll brings nothing again.
    a.poll(hub)
    assert hub.packets() == []


def test_toss_killed_part_way_counts_every_score_once(league):
    a, hub = league["A"], league["H"]
    for round_ in range(20):
        a.journal([(10 * ((n + round_) % 60), f"Player {n}") for n in range(1, 301)],
                  first=300 * round_ + 1)
        a.league("send")
    a.poll(hub, timeout=60)
    assert len(hub.packets()) == 20

    # The same packets tossed whole, in a copy of the hub: the reference.
    reference = subprocess.run(["cp", "-a", str(hub.dir), str(hub.dir) + "-ref"])
    assert reference.returncode == 0
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=LEAGUE_DAY, FAKETIME_NO_CACHE="1")
    ref_node = pathlib.Path(str(hub.dir) + "-ref") / "node"
    cfg = (ref_node / "league.cfg").read_text().replace(str(hub.dir), str(hub.dir) + "-ref")
    (ref_node / "league.cfg").write_text(cfg)
    done = subprocess.run([QUILLORY, "--league", "toss"], cwd=ref_node, env=env,
                          capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    expected = [l for l in (ref_node / "LEAGUE.TAB").read_text().splitlines()
                if l.startswith("best ")]

    # Killed with -9 at moments through the toss, then run to its end.
    kills = 0
    for delay in (0.0, 0.002, 0.005, 0.01, 0.02, 0.03, 0.05):
        if not hub.packets():
            break
        proc = subprocess.Popen([QUILLORY, "--league", "toss"], cwd=hub.node, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(delay)
        proc.send_signal(signal.SIGKILL)
        proc.wait()
        kills += 1
    final = hub.league("toss")
    assert "bad packet" not in final.stderr
    assert hub.packets() == [] and hub.bad() == []
    assert kills > 0
    best = [l for l in hub.table().splitlines() if l.startswith("best ")]
    assert best == expected
    assert len(best) == 300


def broken_config(node):
    (node / "league.cfg").write_text("league = Trivia Masters\ncolour = blue\n")
    return "league.cfg:2: unknown key \"colour\""


def journal_held(node):
    """Another process holds the journal's lock for longer than a call waits."""
    import fcntl
    (node / "league.cfg").write_text(
        "league = Trivia Masters\nboard = A\naddress = 21:1/101\nhub = 21:1/100\n"
        "outbound = out\ninbound = in\nhub_key = G6uokNk8O+Epa2NpcAxaW43VvErAm6bMtQ+gOJ9YwC0=\n")
    lock = open(node / "LEAGUEJ.LCK", "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    journal_held.lock = lock  # held until the test ends
    return "LEAGUEJ.LCK: still locked by another process"


@pytest.mark.parametrize("fault", [broken_config, journal_held], ids=lambda f: f.__name__)
def test_a_league_fault_is_logged_and_the_call_goes_on(tmp_path, door_cleanup, fault):
    node = tmp_path / "node"
    node.mkdir()
    expected = fault(node)
    caller = Caller()
    try:
        door = Door(node, caller, drop_text=door_sys(name="Jane Doe"), files=questions(),
                    faketime=QUICK)
        door_cleanup.append(door)
        caller.reply(MENU, "1", timeout=20)
        caller.type("\r")
        caller.reply(QUESTION, "b\r", timeout=15)
        caller.wait_for("How many legs", timeout=15)
        caller.reply(QUESTION, "a\r")
        caller.wait_behind(MENU, timeout=20)
        caller.type("q\r")
        caller.reply(TOP_TEN, "n", timeout=20)
        if fault is journal_held:
            # The league's screen still comes: only the journal was out of reach.
            caller.reply(PRESS_ENTER, "\r", timeout=15)
        assert door.wait_exit(timeout=15) == 0
    finally:
        caller.hang_up()
    assert (node / "QUILLOR.BUL").read_bytes().split(b"\r\n")[1] == b" 10 ,Jane Doe"
    assert len(door.written_back()) == 52
    door.stderr.seek(0)
    err = door.stderr.read().decode()
    assert "LEAGUE: " in err and expected in err, err
    assert (node / "VANTREL.ERR").read_text().count("\n") >= 1
    assert not (node / "LEAGUE.JNL").exists()


def test_two_tosses_at_once_apply_each_packet_once(league):
    a, hub = league["A"], league["H"]
    for round_ in range(10):
        a.journal([(10 * ((n + round_) % 60), f"Player {n}") for n in range(1, 201)],
                  first=200 * round_ + 1)
        a.league("send")
    a.poll(hub, timeout=60)
    assert len(hub.packets()) == 10
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=LEAGUE_DAY, FAKETIME_NO_CACHE="1")
    tosses = [subprocess.Popen([QUILLORY, "--league", "toss"], cwd=hub.node, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
              for _ in range(2)]
    results = [t.communicate(timeout=60) for t in tosses]
    assert [t.returncode for t in tosses] == [0, 0], results
    assert not any("bad packet" in err for _, err in results)
    tossed = sorted(int(re.search(r"Tossed (\d+) packet", out).group(1)) for out, _ in results)
    assert tossed == [0, 10]
    assert hub.packets() == [] and hub.bad() == []
    assert "applied A 10 " in hub.table()
