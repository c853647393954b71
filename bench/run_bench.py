#!/usr/bin/python3
"""make bench: runs every benchmark of the door once, on this machine, and
prints one table of the door beside its references and goals.

The measurements are made by bench/tools/door_driver (the real door on
pseudo-terminals, beside bench/tools/naive_loop and bench/tools/poll_floor)
and by the Google Benchmark micro-benchmarks in bench/*_bench.cpp. Every
step has a time limit; a step that fails shows as "failed" and makes the
run exit non-zero. The table also goes to BUILD/bench-table.md."""

import argparse
import json
import os
import pathlib
import platform
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
import league_bench  # noqa: E402  the league's toss (bench/league_bench.py)

# Each driver step: name, arguments, time limit in seconds.
FULL = {
    "startup": (["startup", "30"], 120),
    "echo": (["echo", "2000"], 120),
    "throughput": (["throughput", str(1 << 20)], 120),
    "idle": (["idle", "60"], 150),
    "scale": (["scale", "200", "50"], 480),
    "cost": (["cost", "1000"], 180),
}
QUICK = {
    "startup": (["startup", "10"], 60),
    "echo": (["echo", "500"], 60),
    "throughput": (["throughput", str(1 << 18)], 60),
    "idle": (["idle", "10"], 60),
    "scale": (["scale", "20", "5"], 300),
    "cost": (["cost", "200"], 120),
}
# The same measurements of the statically linked door (make static), in the
# same run, for the table's rows of both builds.
STATIC_STEPS = ("startup", "echo", "cost")


def log(text):
    print(f"bench: {text}", file=sys.stderr, flush=True)


def cpu_times():
    """The machine's CPU time so far: (total, stolen by the hypervisor), in ticks."""
    try:
        fields = [int(v) for v in open("/proc/stat").readline().split()[1:]]
    except (OSError, ValueError):
        return 0, 0
    return sum(fields[:8]), fields[7] if len(fields) > 7 else 0


def machine():
    model = "unknown CPU"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    load = os.getloadavg()[0]
    return (f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), {model}, "
            f"Linux {platform.release()}, load average {load:.2f} at the start")


def run_driver(build, work, args, limit, door=None):
    cmd = [str(build / "door_driver"), "--door", str(door or build / "quillory"), "--tools", str(build),
           "--data", str(ROOT / "data"), "--work", str(work)] + args
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        log(f"{args[0]}: over its {limit} s limit")
        return None
    if out.returncode != 0:
        log(f"{args[0]}: failed: {out.stderr.strip()}")
        return None
    return json.loads(out.stdout)


def run_micro(build):
    exe = build / "vantrel_bench"
    if not exe.exists():
        log("micro-benchmarks: not built")
        return None
    env = dict(os.environ, BENCH_DATA=str(ROOT / "data"))
    try:
        out = subprocess.run([str(exe), "--benchmark_format=json", "--benchmark_min_time=0.5",
                              "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                             capture_output=True, text=True, timeout=180, env=env)
    except subprocess.TimeoutExpired:
        log("micro-benchmarks: over their time limit")
        return None
    if out.returncode != 0:
        log(f"micro-benchmarks failed: {out.stderr.strip()}")
        return None
    rates = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rates[b["run_name"]] = b["bytes_per_second"] / 1e6
    return rates


# ---- the table ---------------------------------------------------------------

def pct(v):
    return f"{v:.4f}%"


def us(v):
    return f"{v:.0f} µs"


def mb(v):
    return f"{v:.0f} MB/s"


def met(ok):
    return "yes" if ok else "**no**"


def rows_idle(r):
    if not r:
        return [["Idle at the menu", "failed", "", "", "", "**no**"]]
    door, naive, floor = r["door"]["whole"], r["naive"]["whole"], r["floor"]["whole"]
    half = r["door"]["first_half"]
    secs = r["seconds"]
    ratio_naive = door["cpu_percent"] / naive["cpu_percent"] if naive["cpu_percent"] else 0
    busiest = r["busiest_door"]["whole"]["cpu_percent"]
    return [
        [f"Idle CPU at the menu, {secs:.0f} s (median of {r['doors']:.0f} doors; the busiest)",
         f"{pct(door['cpu_percent'])} of a core ({pct(busiest)})",
         f"naive loop {naive['cpu_percent']:.1f}% · poll floor {pct(floor['cpu_percent'])}",
         f"{ratio_naive:.1e} of naive · floor +{door['cpu_percent'] - floor['cpu_percent']:.4f} pt",
         "< 0.01%", met(door["cpu_percent"] < 0.01)],
        [f"Idle wake-ups per second, {secs:.0f} s", f"{door['wakeups_per_s']:.3f}",
         f"naive never sleeps ({naive['wakeups_per_s']:.1f} preemptions/s) · floor "
         f"{floor['wakeups_per_s']:.3f}", "", "≤ 1", met(door["wakeups_per_s"] <= 1)],
        [f"Idle CPU at the menu, first {secs / 2:.0f} s", f"{pct(half['cpu_percent'])} of a core",
         f"poll floor {pct(r['floor']['first_half']['cpu_percent'])}", "", "< 0.1%",
         met(half["cpu_percent"] < 0.1)],
    ]


def rows_echo(r, scale):
    rows = []
    if r:
        d, f = r["door"], r["floor"]
        ratio = d["p99_us"] / f["p99_us"] if f["p99_us"] else 0
        rows.append([f"Echo alone, {d['keys']:.0f} keys: p50 / p99 / max",
                     f"{us(d['p50_us'])} / {us(d['p99_us'])} / {us(d['max_us'])}",
                     f"poll floor {us(f['p50_us'])} / {us(f['p99_us'])} / {us(f['max_us'])}",
                     f"p50 {d['p50_us'] / f['p50_us']:.2f}× · p99 {ratio:.2f}×",
                     "p99 < 100 µs, ≤ 1.5× floor",
                     met(d["p99_us"] < 100 and ratio <= 1.5 and d["lost"] == 0)])
        rows.append(["Echo alone: CPU per key", f"{r['door_cpu_us_per_key']:.1f} µs",
                     f"poll floor {r['floor_cpu_us_per_key']:.1f} µs",
                     f"{r['door_cpu_us_per_key'] / max(r['floor_cpu_us_per_key'], 1e-9):.2f}×", "", ""])
    else:
        rows.append(["Echo alone", "failed", "", "", "", "**no**"])
    if scale:
        ratio = scale["p99_us"] / scale["floor_p99_us"] if scale["floor_p99_us"] else 0
        rows.append([f"Echo with {scale['doors']:.0f} doors, {scale['keys']:.0f} keys: p50 / p99 / max",
                     f"{us(scale['p50_us'])} / {us(scale['p99_us'])} / {us(scale['max_us'])}",
                     f"poll floor under the same load, {scale['floor_keys']:.0f} keys: "
                     f"{us(scale['floor_p50_us'])} / {us(scale['floor_p99_us'])} / "
                     f"{us(scale['floor_max_us'])}", f"p99 {ratio:.2f}×", "p99 < 1 ms",
                     met(scale["p99_us"] < 1000)])
    return rows


def rows_scale(r, idle):
    if not r:
        return [["Scale", "failed", "", "", "", "**no**"]]
    doors = r["doors"]
    players = doors - r["idle"]
    per_door = r["cpu_percent_of_core"] / doors
    rows = [
        [f"{doors:.0f} doors ({players:.0f} playing a category, {r['idle']:.0f} idle): total CPU",
         f"{r['total_cpu_s']:.2f} s in {r['seconds']:.0f} s ({r['cpu_percent_of_core']:.2f}% of a core)",
         f"the callers' side (door_driver) {r['driver_cpu_s']:.2f} s",
         f"{per_door:.4f}% of a core per door", "", ""],
        [f"{doors:.0f} doors: calls ended with the drop file written back",
         f"{r['drop_ok']:.0f} / {doors:.0f} (played through {r['played_through']:.0f} / {players:.0f}, "
         f"clean exits {r['clean_exit']:.0f})", "", "", "all",
         met(r["drop_ok"] == doors and r["played_through"] == players)],
        [f"Peak RSS per door (VmHWM), {doors:.0f} doors", f"{r['rss_kb_median'] / 1024:.2f} MB "
         f"(max {r['rss_kb_max'] / 1024:.2f})", "", "", "< 2 MB", met(r["rss_kb_max"] < 2048)],
        [f"Memory per door, {doors:.0f} doors: PSS / private", f"{r['pss_kb_median'] / 1024:.2f} / "
         f"{r['private_kb_median'] / 1024:.2f} MB (the rest of the RSS is shared libraries)",
         "", "", "", ""],
    ]
    if idle and "door_memory" in idle:
        m = idle["door_memory"]
        rows.append(["One door alone at the menu: RSS / PSS / private",
                     f"{m['rss_kb'] / 1024:.2f} / {m['pss_kb'] / 1024:.2f} / {m['private_kb'] / 1024:.2f} MB",
                     "", "", "", ""])
    return rows


def rows_throughput(r):
    if not r:
        return [["Display throughput", "failed", "", "", "", "**no**"]]
    door, floor = r["door_bytes_per_s"] / 1e6, r["floor_bytes_per_s"] / 1e6
    return [
        [f"Display, {r['file_bytes'] / 1e6:.1f} MB animated file on a pty", mb(door),
         f"poll floor sending the file {mb(floor)}", f"{door / floor:.2f}× of the line",
         "≥ 50 MB/s", met(door >= 50)],
        ["Display, per second of the program's CPU", mb((r["door_bytes_per_cpu_s"] or 0) / 1e6),
         f"poll floor {mb((r['floor_bytes_per_cpu_s'] or 0) / 1e6)}", "", "", ""],
    ]


def rows_micro(m):
    if not m:
        return [["Micro-benchmarks", "failed", "", "", "", "**no**"]]
    get = lambda name: m.get(name, 0)
    markup = [get("BM_ConvertMarkupPrompt"), get("BM_ConvertMarkupPlainLine"),
              get("BM_ConvertMarkupParagraph")]
    screen = [get("BM_LocalScreenWriteArt"), get("BM_LocalScreenWriteText")]
    return [
        ["ConvertMarkup: menu prompt / plain line / paragraph",
         " / ".join(mb(v) for v in markup), "", "", "≥ 100 MB/s", met(min(markup) >= 100)],
        ["LocalScreen::Write: shipped art / scrolling text", " / ".join(mb(v) for v in screen), "", "",
         "≥ 50 MB/s (display)", met(min(screen) >= 50)],
    ]


def rows_startup(r):
    if not r:
        return [["Start-up", "failed", "", "", "", "**no**"]]
    return [
        [f"Start-up to the first byte, median of {r['runs']:.0f} (p90)",
         f"{r['door_ms_median']:.2f} ms ({r['door_ms_p90']:.2f})",
         f"poll floor {r['floor_ms_median']:.2f} ms ({r['floor_ms_p90']:.2f})",
         f"{r['door_ms_median'] / r['floor_ms_median']:.2f}×", "< 2 ms", met(r["door_ms_median"] < 2)],
        ["Start-up: CPU to the first byte, median", f"{r['door_cpu_ms_median']:.2f} ms",
         f"poll floor {r['floor_cpu_ms_median']:.2f} ms",
         f"{r['door_cpu_ms_median'] / r['floor_cpu_ms_median']:.2f}×", "", ""],
    ]


def kb(v):
    return f"{v:.0f} kB"


def ratio(a, b):
    return a / b if b else float("inf")


def rows_builds(results):
    """The rows of the default and the static build beside the floor."""
    d, s = results.get("cost"), results.get("static_cost")
    du, su = results.get("startup"), results.get("static_startup")
    de, se = results.get("echo"), results.get("static_echo")
    rows = []
    if d:
        for label, pty, sock in (("alone", d["pty"], d["socket"]),
                                 ("beside a second node", d["pty_beside"], d["socket_beside"])):
            worst = max(pty["private_kb"], sock["private_kb"])
            code = max(pty["program_private_kb"], sock["program_private_kb"])
            rows.append([
                f"Private memory at the menu (smaps_rollup Private_*), default build, {label}: "
                "pty / socket",
                f"{kb(pty['private_kb'])} / {kb(sock['private_kb'])} (the program's own pages "
                f"{kb(pty['program_private_kb'])} / {kb(sock['program_private_kb'])}; the rest at "
                f"most {kb(worst - code)})",
                f"poll floor {kb(d['floor']['private_kb'])}",
                f"{ratio(worst, d['floor']['private_kb']):.2f}×", "≤ 400 kB", met(worst <= 400)])
    if s:
        hwm = max(s["pty"]["hwm_kb"], s["socket"]["hwm_kb"])
        floor = s["floor"]["hwm_kb"]
        default = (f"default {kb(max(d['pty']['hwm_kb'], d['socket']['hwm_kb']))} · " if d else "")
        rows.append([
            "Peak RSS (VmHWM) of one door at the menu: pty / socket",
            f"{default}static {kb(s['pty']['hwm_kb'])} / {kb(s['socket']['hwm_kb'])}",
            f"poll floor {kb(floor)}", f"static {ratio(hwm, floor):.2f}×", "static ≤ 1.4× floor",
            met(ratio(hwm, floor) <= 1.4)])
    for name, r, goal in (("default", du, 2.0), ("static", su, 1.3)):
        if r:
            x = ratio(r["door_ms_median"], r["floor_ms_median"])
            rows.append([f"Spawn to first byte, {name} build, median of {r['runs']:.0f}",
                         f"{r['door_ms_median']:.2f} ms (CPU {r['door_cpu_ms_median']:.2f} ms)",
                         f"poll floor {r['floor_ms_median']:.2f} ms (CPU {r['floor_cpu_ms_median']:.2f} ms)",
                         f"{x:.2f}×", f"≤ {goal}× floor", met(x <= goal)])
    for name, r in (("default", d), ("static", s)):
        if r:
            rows.append([f"System calls per echoed key, {name} build ({r['keys']:.0f} keys, strace)",
                         f"{r['door_syscalls_per_key']:.2f}", f"poll floor {r['floor_syscalls_per_key']:.2f}",
                         f"{ratio(r['door_syscalls_per_key'], r['floor_syscalls_per_key']):.2f}×", "≤ 4",
                         met(r["door_syscalls_per_key"] <= 4 and r["lost"] == 0)])
    for name, r in (("default", de), ("static", se)):
        if r:
            p50 = ratio(r["door"]["p50_us"], r["floor"]["p50_us"])
            cpu = ratio(r["door_cpu_us_per_key"], r["floor_cpu_us_per_key"])
            rows.append([f"Echo p50 / CPU per key, {name} build ({r['door']['keys']:.0f} keys)",
                         f"{us(r['door']['p50_us'])} / {r['door_cpu_us_per_key']:.1f} µs",
                         f"poll floor {us(r['floor']['p50_us'])} / {r['floor_cpu_us_per_key']:.1f} µs",
                         f"{p50:.2f}× / {cpu:.2f}×", "≤ 1.05× / ≤ 1.15×",
                         met(p50 <= 1.05 and cpu <= 1.15 and r["door"]["lost"] == 0)])
    return rows


def table(results, where, took, stolen, load_after=None):
    rows = []
    skipped = [name for name in ["micro"] + list(FULL) if name not in results]
    skipped += [f"static {name}" for name in STATIC_STEPS
                if f"static_{name}" not in results and name not in skipped]
    def part(rows_of, name, *more):
        return rows_of(results[name], *more) if name in results else []
    rows += part(rows_idle, "idle")
    rows += part(rows_echo, "echo", results.get("scale"))
    rows += part(rows_scale, "scale", results.get("idle"))
    rows += part(rows_throughput, "throughput")
    rows += part(rows_micro, "micro")
    rows += part(rows_startup, "startup")
    rows += rows_builds(results)
    rows += part(league_bench.rows, "league")
    head = ["Measure", "quillory", "Reference (same run)", "Ratio", "Goal", "Met"]
    after = f", load average {load_after:.2f} at the end" if load_after is not None else ""
    lines = [f"Machine: {where}{after}; {stolen:.1f}% of its CPU time stolen by the hypervisor "
             f"during the run, which took {took:.0f} s. Both builds -O2 -DNDEBUG: the default one "
             f"linked as `make build` links it, the static one as `make static` does.", "",
             "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    if skipped:
        lines += ["", "Not run: " + ", ".join(skipped) + "."]
    missed = [r[0] for r in rows if r[5] == met(False)]
    goals = sum(1 for r in rows if r[5])
    lines += ["", f"Goals met: {goals - len(missed)} of {goals}."
              + (" Not met: " + "; ".join(missed) + "." if missed else "")]
    failed = any(r[1] == "failed" for r in rows) or any(v is None for v in results.values())
    return "\n".join(lines) + "\n", failed


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build-bench", help="the optimised build folder")
    ap.add_argument("--static-build", default="", help="the folder of the statically linked door")
    ap.add_argument("--quick", action="store_true", help="shorter runs, for trying the bench out")
    ap.add_argument("--only", default="", help="comma-separated steps: micro," + ",".join(FULL))
    args = ap.parse_args()
    build = (ROOT / args.build).resolve()
    steps = QUICK if args.quick else FULL
    only = set(filter(None, args.only.split(",")))
    where = machine()
    start = time.monotonic()
    ticks_before = cpu_times()
    results = {}
    work = pathlib.Path(tempfile.mkdtemp(prefix="quillory-bench-"))
    try:
        if not only or "micro" in only:
            log("micro-benchmarks (ConvertMarkup, LocalScreen::Write)")
            results["micro"] = run_micro(build)
        for name, (argv, limit) in steps.items():
            if only and name not in only:
                continue
            log(f"{name}: door_driver {' '.join(argv)}")
            results[name] = run_driver(build, work, argv, limit)
        if not only or "league" in only:
            log("league: toss of 1000 member packets (bench/league_bench.py)")
            results["league"] = league_bench.run(build)
        static_door = (ROOT / args.static_build / "quillory").resolve() if args.static_build else None
        for name in STATIC_STEPS:
            if only and name not in only:
                continue
            if not static_door or not static_door.exists():
                log(f"static {name}: no static door (make static, or --static-build)")
                continue
            argv, limit = steps[name]
            log(f"static {name}: door_driver --door {static_door} {' '.join(argv)}")
            results[f"static_{name}"] = run_driver(build, work, argv, limit, door=static_door)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    total, steal = (a - b for a, b in zip(cpu_times(), ticks_before))
    text, failed = table(results, where, time.monotonic() - start, 100.0 * steal / max(total, 1),
                         os.getloadavg()[0])
    (build / "bench-table.md").write_text(text)
    (build / "bench-results.json").write_text(json.dumps(results, indent=1))
    print(text, end="")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
