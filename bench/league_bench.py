#!/usr/bin/python3
"""The league's toss at the hub: 1,000 member packets of 100 scores each
(20 members, 200 players each, so the table stays the same size however
many packets come), tossed by the real program. Measures scores per second
of the whole toss (reading, checking the signatures, applying, writing the
table, the bulletins and 20 standings packets) and its peak memory, beside
a toss of 100 packets, which shows whether memory grows with the packets.

Run alone: bench/league_bench.py BUILD; make bench runs it as one step of
bench/run_bench.py (rows(), run())."""

import os
import pathlib
import resource
import shutil
import subprocess
import sys
import tempfile
import time

MEMBERS = 20
PLAYERS = 200
PER_PACKET = 100


def _quillory(build, args, cwd, timeout=120):
    done = subprocess.run([str(build / "quillory"), "--league", *args], cwd=cwd,
                          capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise RuntimeError(f"quillory --league {' '.join(args)} in {cwd}: {done.stderr}")
    return done.stdout


def _league(build, work, packets):
    """A hub and its members; `packets` member packets in the hub's inbound."""
    hub = work / "hub"
    (hub / "in").mkdir(parents=True)
    hub_key = _quillory(build, ["keygen"], hub).strip()
    members = []
    for m in range(MEMBERS):
        node = work / f"m{m}"
        node.mkdir()
        key = _quillory(build, ["keygen"], node).strip()
        (node / "league.cfg").write_text(
            f"league = Bench\nboard = M{m}\naddress = 1:2/{m + 1}\nhub = 1:2/1000\n"
            f"outbound = out\ninbound = in\nhub_key = {hub_key}\n")
        members.append(f"M{m} 1:2/{m + 1} {key} Member {m}\n")
    (hub / "members").write_text("".join(members))
    (hub / "league.cfg").write_text(
        "league = Bench\nboard = HUB\naddress = 1:2/1000\nhub = 1:2/1000\n"
        "outbound = out\ninbound = in\nmembers = members\n")
    stamp = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 60))
    for p in range(packets):
        m = p % MEMBERS
        node = work / f"m{m}"
        round_ = p // MEMBERS
        first = round_ * PER_PACKET + 1
        lines = ["QUILLORY-LEAGUE-JOURNAL 1", f"next {first + PER_PACKET}"]
        for i in range(PER_PACKET):
            player = (round_ * PER_PACKET + i) % PLAYERS
            points = 10 * ((p * 7 + i * 13) % 400)
            lines.append(f"score {first + i} {stamp} {points} Player {player}")
        (node / "LEAGUE.JNL").write_text("\n".join(lines) + "\n")
        _quillory(build, ["send"], node)
        for packet in (node / "out").glob("*.qlp"):
            shutil.move(str(packet), hub / "in" / packet.name)
        for flow in (node / "out").glob("*.flo"):
            flow.unlink()
    return hub


def _toss(build, hub):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    start = time.monotonic()
    proc = subprocess.Popen([str(build / "quillory"), "--league", "toss"], cwd=hub,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    _, usage = os.wait4(proc.pid, 0)[1:]
    took = time.monotonic() - start
    err = proc.stderr.read()
    proc.stdout.read()
    if list((hub / "in").glob("*.qlp")) or "bad packet" in err:
        raise RuntimeError(f"toss left packets or refused some: {err}")
    return {"seconds": took, "cpu_s": usage.ru_utime + usage.ru_stime,
            "peak_kb": usage.ru_maxrss, "unused": before}


def run(build, packets=1000):
    """The measurements, or None when a step failed."""
    build = pathlib.Path(build)
    results = {}
    try:
        for n in (packets // 10, packets):
            work = pathlib.Path(tempfile.mkdtemp(prefix="quillory-league-bench-"))
            try:
                hub = _league(build, work, n)
                r = _toss(build, hub)
                r["packets"] = n
                r["scores"] = n * PER_PACKET
                results[str(n)] = r
            finally:
                shutil.rmtree(work, ignore_errors=True)
    except (RuntimeError, subprocess.TimeoutExpired, OSError) as e:
        print(f"bench: league: {e}", file=sys.stderr)
        return None
    return results


def rows(r):
    """The table rows (measure, quillory, reference, ratio, goal, met)."""
    if not r:
        return [["League toss", "failed", "", "", "", "**no**"]]
    small, big = (r[k] for k in sorted(r, key=int))
    rate = big["scores"] / big["seconds"]
    cpu_rate = big["scores"] / max(big["cpu_s"], 1e-9)
    growth = big["peak_kb"] / max(small["peak_kb"], 1)
    ok = lambda c: "yes" if c else "**no**"
    return [
        [f"League toss at the hub, {big['packets']} packets of {PER_PACKET} scores: scores per second",
         f"{rate:,.0f} ({cpu_rate:,.0f} per CPU second)", "", "", "≥ 100,000 on one core",
         ok(cpu_rate >= 100000)],
        [f"League toss: peak RSS, {big['packets']} / {small['packets']} packets",
         f"{big['peak_kb'] / 1024:.2f} / {small['peak_kb'] / 1024:.2f} MB",
         "", f"{growth:.2f}×", "does not grow with the packets", ok(growth < 1.25)],
    ]


if __name__ == "__main__":
    result = run(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    for row in rows(result):
        print(" | ".join(row))
    sys.exit(0 if result else 1)
