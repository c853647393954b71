#!/usr/bin/python3
"""make bench: measures both builds of the door once, on this machine, beside
a plain C floor, and writes one table of every measurement and its goal.

Each measurement is a program of its own, bench/tools/measure_*.cpp, that
drives the real door on pseudo-terminals (and a TCP socket) beside the
reference programs bench/tools/poll_floor.c and naive_loop.c and prints one
JSON object; the micro-benchmarks are bench/*_bench.cpp (Google Benchmark).
Every step has a time limit; a step that fails shows as "failed" and makes the
run exit non-zero. A whole run writes bench/RESULTS.md; every run writes the
table to BUILD/bench-table.md and the figures to BUILD/bench-results.json."""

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

# The build the README recommends, whose rows the goals are for.
RECOMMENDED = "static"
BUILDS = ("static", "default")

# Each step: the tool and its arguments (whole run, --quick), its time limit
# in seconds, the builds it measures, and whether its door folders go on
# tmpfs (the hang-up: so that the row measures the program, not the disk that
# the drop file's write-back waits for; "hangup_disk" is the same on disk).
STEPS = {
    "startup": ("measure_startup", ["30"], ["10"], 120, BUILDS, False),
    "echo": ("measure_echo", ["2000"], ["500"], 120, BUILDS, False),
    "syscalls": ("measure_syscalls", ["1000"], ["200"], 180, BUILDS, False),
    "memory": ("measure_memory", [], [], 60, BUILDS, False),
    "hangup": ("measure_hangup", ["40"], ["5"], 150, BUILDS, True),
    "hangup_disk": ("measure_hangup", ["10"], ["3"], 120, BUILDS, False),
    "display": ("measure_display", [str(1 << 20)], [str(1 << 18)], 120, BUILDS, False),
    "idle": ("measure_idle", ["60"], ["10"], 150, BUILDS, False),
    "scale": ("measure_scale", ["200", "50", "20"], ["20", "5", "5"], 800, (RECOMMENDED,), False),
}

# The goals a kit chosen by a sysop is held to: OpenDoors 6.3's figures,
# measured independently beside a plain C floor like ours.
OPENDOORS = "OpenDoors 6.3"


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
    return (f"{os.cpu_count()} CPUs (nproc {len(os.sched_getaffinity(0))}), {model}, "
            f"Linux {platform.release()}")


def revision():
    try:
        head = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                              capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "an unknown revision"
    return f"commit {head}" + (" with uncommitted changes" if dirty else "")


def run_tool(tools, door, work, tool, args, limit):
    cmd = [str(tools / tool), "--door", str(door), "--tools", str(tools), "--data", str(ROOT / "data"),
           "--work", str(work)] + args
    try:
        out = subprocess.run(cmd, capture_output=True, text=True, timeout=limit)
    except subprocess.TimeoutExpired:
        log(f"{tool}: over its {limit} s limit")
        return None
    if out.returncode != 0:
        log(f"{tool}: failed: {out.stderr.strip()}")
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


# ---- the table -----------------------------------------------------------------

def ratio(a, b):
    return a / b if b else float("inf")


def ms(v):
    return f"{v:.2f} ms"


def us(v):
    return f"{v:.0f} µs"


def kb(v):
    return f"{v:.0f} kB"


def mbs(v):
    return f"{v:.0f} MB/s"


def pct(v):
    return f"{v:.4f}%"


class Table:
    """Rows of the recommended build beside the default build and the floor;
    a row with a goal is met or not by the recommended build, and the default
    build's misses are listed too."""

    def __init__(self, results):
        self.results = results
        self.rows = []
        self.default_missed = []

    def get(self, step, build):
        return self.results.get(f"{build}:{step}")

    def add(self, measure, values, floor="", ratio_text="", goal="", met=None, default_met=None):
        """values: build -> text (missing: not measured in that build)."""
        cells = [values.get(b, "not measured") for b in BUILDS]
        mark = "" if met is None else ("yes" if met else "**no**")
        self.rows.append([measure] + cells + [floor, ratio_text, goal, mark])
        if default_met is False:
            self.default_missed.append(measure)

    def failed(self, measure):
        self.rows.append([measure] + ["failed"] * len(BUILDS) + ["", "", "", "**no**"])

    def per_build(self, step, measure, show, floor_text, ratio_of, goal="", meets=None):
        """A row of `step` measured in every build: show(r) the build's text,
        floor_text(r) the floor's of the recommended build's run, ratio_of(r)
        the build's ratio to its own run's floor, meets(r) the goal."""
        if f"{RECOMMENDED}:{step}" not in self.results:
            return  # not run
        runs = {b: self.get(step, b) for b in BUILDS}
        mine = runs[RECOMMENDED]
        if not mine:
            return self.failed(measure)
        values = {b: show(r) for b, r in runs.items() if r}
        ratios = [f"{ratio_of(mine):.2f}×"] if ratio_of else []
        if ratio_of and runs["default"]:
            ratios.append(f"(default {ratio_of(runs['default']):.2f}×)")
        met = meets(mine) if meets else None
        default_met = meets(runs["default"]) if meets and runs["default"] else None
        self.add(measure, values, floor_text(mine) if floor_text else "", " ".join(ratios), goal, met,
                 default_met)

    def markdown(self):
        head = ["Measure", f"{RECOMMENDED} build (recommended)", "default build",
                "plain C floor (same run)", "Ratio to the floor", "Goal", "Met"]
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(r) + " |" for r in self.rows]
        return lines


def build_rows(t):
    r = t.results
    t.per_build("startup", "Spawn to the first byte on the line, median of runs (p90)",
                lambda r: f"{ms(r['door_ms_median'])} ({ms(r['door_ms_p90'])})",
                lambda r: f"{ms(r['floor_ms_median'])} ({ms(r['floor_ms_p90'])})",
                lambda r: ratio(r["door_ms_median"], r["floor_ms_median"]),
                f"≤ 2.25× floor ({OPENDOORS}: 2.25×)",
                lambda r: ratio(r["door_ms_median"], r["floor_ms_median"]) <= 2.25)
    t.per_build("startup", "Spawn to the first byte: CPU time by then, median",
                lambda r: ms(r["door_cpu_ms_median"]), lambda r: ms(r["floor_cpu_ms_median"]),
                lambda r: ratio(r["door_cpu_ms_median"], r["floor_cpu_ms_median"]))
    t.per_build("memory", "Peak memory (VmHWM) of a node at the menu",
                lambda r: kb(r["door"]["hwm_kb"]), lambda r: kb(r["floor"]["hwm_kb"]),
                lambda r: ratio(r["door"]["hwm_kb"], r["floor"]["hwm_kb"]),
                f"≤ 1.33× floor ({OPENDOORS}: 1.33×)",
                lambda r: ratio(r["door"]["hwm_kb"], r["floor"]["hwm_kb"]) <= 1.33)
    t.per_build("memory", "One more node: private memory of a node at the menu beside a second",
                lambda r: kb(r["door"]["node"]["private_kb"]),
                lambda r: kb(r["floor"]["node"]["private_kb"]),
                lambda r: ratio(r["door"]["node"]["private_kb"], r["floor"]["node"]["private_kb"]),
                f"≤ 116 kB ({OPENDOORS}: 116 kB)", lambda r: r["door"]["node"]["private_kb"] <= 116)
    t.per_build("memory", "Where its dirty private pages are: the program's data / heap / stack / "
                "other anonymous / the shared libraries' data", dirty_text,
                lambda r: dirty_text(r, "floor"), None)
    t.per_build("hangup", "Hang-up to the end of the process, at the menu, folder on tmpfs: "
                "median (p90)",
                lambda r: f"{ms(r['door_ms_median'])} ({ms(r['door_ms_p90'])})",
                lambda r: f"{ms(r['floor_ms_median'])} ({ms(r['floor_ms_p90'])})",
                lambda r: ratio(r["door_ms_median"], r["floor_ms_median"]),
                f"≤ 1.48× floor ({OPENDOORS}: 0.62 ms beside its floor's 0.42 ms)",
                lambda r: ratio(r["door_ms_median"], r["floor_ms_median"]) <= 1.48
                and r["drop_ok"] == r["runs"])
    t.per_build("hangup_disk", "Hang-up to the end, folder on this machine's disk (the drop "
                "file's write-back waits for it): median (p90)",
                lambda r: f"{ms(r['door_ms_median'])} ({ms(r['door_ms_p90'])})",
                lambda r: f"{ms(r['floor_ms_median'])} ({ms(r['floor_ms_p90'])})",
                lambda r: ratio(r["door_ms_median"], r["floor_ms_median"]))
    scale = t.get("scale", RECOMMENDED)
    if scale:
        t.add(f"{scale['doors']:.0f} doors idle at the menu, {scale['idle_seconds']:.0f} s: "
              "their CPU time together",
              {RECOMMENDED: f"{scale['idle_cpu_percent_of_core']:.4f}% of a core "
                            f"({scale['idle_wakeups_per_s']:.1f} wake-ups/s in all)"},
              "", "", f"≤ 18.4% of a core ({OPENDOORS}: 18.4%)",
              scale["idle_cpu_percent_of_core"] <= 18.4)
    t.per_build("syscalls", "System calls per echoed key: pseudo-terminal / TCP socket (strace)",
                lambda r: f"{r['door_syscalls_per_key']:.2f} / {r['socket_syscalls_per_key']:.2f}",
                lambda r: f"{r['floor_syscalls_per_key']:.2f}",
                lambda r: ratio(r["door_syscalls_per_key"], r["floor_syscalls_per_key"]),
                f"≤ 7 ({OPENDOORS}: 7-9)",
                lambda r: max(r["door_syscalls_per_key"], r["socket_syscalls_per_key"]) <= 7
                and r["lost"] == 0)
    t.per_build("echo", "Echo at the menu: p50 / p99 / max",
                lambda r: " / ".join(us(r["door"][k]) for k in ("p50_us", "p99_us", "max_us")),
                lambda r: " / ".join(us(r["floor"][k]) for k in ("p50_us", "p99_us", "max_us")),
                lambda r: ratio(r["door"]["p50_us"], r["floor"]["p50_us"]),
                "p50 ≤ 1.05×, p99 ≤ 1.5× floor",
                lambda r: ratio(r["door"]["p50_us"], r["floor"]["p50_us"]) <= 1.05
                and ratio(r["door"]["p99_us"], r["floor"]["p99_us"]) <= 1.5 and r["door"]["lost"] == 0)
    t.per_build("echo", "Echo at the menu: CPU time per key",
                lambda r: f"{r['door_cpu_us_per_key']:.1f} µs",
                lambda r: f"{r['floor_cpu_us_per_key']:.1f} µs",
                lambda r: ratio(r["door_cpu_us_per_key"], r["floor_cpu_us_per_key"]), "≤ 1.15× floor",
                lambda r: ratio(r["door_cpu_us_per_key"], r["floor_cpu_us_per_key"]) <= 1.15)
    t.per_build("idle", "Idle at the menu: CPU, median of 3 doors (the busiest)",
                lambda r: f"{pct(r['door']['cpu_percent'])} ({pct(r['busiest_door']['cpu_percent'])})",
                lambda r: f"{pct(r['floor']['cpu_percent'])}; a loop that never sleeps "
                          f"{r['naive']['cpu_percent']:.1f}%", None, "< 0.01% of a core",
                lambda r: r["door"]["cpu_percent"] < 0.01 and r["drop_written_back"])
    t.per_build("idle", "Idle at the menu: wake-ups per second",
                lambda r: f"{r['door']['wakeups_per_s']:.3f}",
                lambda r: f"{r['floor']['wakeups_per_s']:.3f}", None, "≤ 1",
                lambda r: r["door"]["wakeups_per_s"] <= 1)
    if scale:
        doors, players = scale["doors"], scale["doors"] - scale["idle"]
        t.add(f"Echo with {doors:.0f} doors ({players:.0f} playing a category, {scale['idle']:.0f} "
              "idle): p50 / p99 / max",
              {RECOMMENDED: " / ".join(us(scale[k]) for k in ("p50_us", "p99_us", "max_us"))
               + f" ({scale['keys']:.0f} keys)"},
              " / ".join(us(scale[k]) for k in ("floor_p50_us", "floor_p99_us", "floor_max_us"))
              + f" ({scale['floor_keys']:.0f} keys)",
              f"p99 {ratio(scale['p99_us'], scale['floor_p99_us']):.2f}×", "p99 < 1 ms",
              scale["p99_us"] < 1000)
        t.add(f"{doors:.0f} doors: their CPU time together over the whole run",
              {RECOMMENDED: f"{scale['total_cpu_s']:.2f} s in {scale['seconds']:.0f} s "
                            f"({scale['cpu_percent_of_core']:.2f}% of a core)"},
              f"the callers' side {scale['driver_cpu_s']:.2f} s")
        t.add(f"{doors:.0f} doors: calls ended with the drop file written back",
              {RECOMMENDED: f"{scale['drop_ok']:.0f} / {doors:.0f} (played through "
                            f"{scale['played_through']:.0f} / {players:.0f}, clean exits "
                            f"{scale['clean_exit']:.0f})"}, "", "", "all",
              scale["drop_ok"] == doors and scale["played_through"] == players)
        t.add(f"{doors:.0f} doors: peak memory (VmHWM) per door, median (max)",
              {RECOMMENDED: f"{kb(scale['rss_kb_median'])} ({kb(scale['rss_kb_max'])})"}, "", "",
              "< 2 MB", scale["rss_kb_max"] < 2048)
        t.add(f"{doors:.0f} doors: private memory / PSS per door at its hang-up, median",
              {RECOMMENDED: f"{kb(scale['private_kb_median'])} / {kb(scale['pss_kb_median'])}"})
    elif f"{RECOMMENDED}:scale" in r:
        t.failed("Scale")
    size = (t.get("display", RECOMMENDED) or {}).get("file_bytes", 0) / 1e6
    t.per_build("display", f"Display: a {size:.1f} MB animated file on a pseudo-terminal",
                lambda r: mbs(r["door_bytes_per_s"] / 1e6),
                lambda r: f"sending it in one write {mbs(r['floor_bytes_per_s'] / 1e6)}",
                lambda r: ratio(r["door_bytes_per_s"], r["floor_bytes_per_s"]), "≥ 50 MB/s",
                lambda r: r["door_bytes_per_s"] >= 50e6)
    t.per_build("display", "Display: per second of the program's CPU time",
                lambda r: mbs((r["door_bytes_per_cpu_s"] or 0) / 1e6),
                lambda r: mbs((r["floor_bytes_per_cpu_s"] or 0) / 1e6), None)
    micro = r.get("micro")
    if micro:
        get = lambda name: micro.get(name, 0)
        markup = [get("BM_ConvertMarkupPrompt"), get("BM_ConvertMarkupPlainLine"),
                  get("BM_ConvertMarkupParagraph")]
        screen = [get("BM_LocalScreenWriteArt"), get("BM_LocalScreenWriteText")]
        same = "the same code"
        t.add("ConvertMarkup: menu prompt / plain line / paragraph",
              {RECOMMENDED: same, "default": " / ".join(mbs(v) for v in markup)}, "", "",
              "≥ 100 MB/s", min(markup) >= 100)
        t.add("LocalScreen::Write: shipped art / scrolling text",
              {RECOMMENDED: same, "default": " / ".join(mbs(v) for v in screen)}, "", "",
              "≥ 50 MB/s", min(screen) >= 50)
    elif "micro" in r:
        t.failed("Micro-benchmarks")
    if "league" in r:
        # A batch run of the default build's program: (measure, figure,
        # reference, ratio, goal, met) as league_bench.py gives them.
        for measure, figure, reference, ratio_text, goal, mark in league_bench.rows(r["league"]):
            t.add(measure, {RECOMMENDED: "the same code", "default": figure}, reference, ratio_text,
                  goal, None if not mark else mark == "yes")


def dirty_text(r, who="door"):
    d = r[who]["node"]["dirty_kb"]
    total = r[who]["node"]["private_dirty_kb"]
    parts = " / ".join(kb(d[k]) for k in ("program", "heap", "stack", "anonymous", "libraries"))
    return f"{kb(total)} dirty: {parts}"


def notes(t):
    """What this run's figures say beyond the table."""
    out = []
    mem = {b: t.get("memory", b) for b in BUILDS}
    if mem["static"] and mem["default"]:
        s, d = mem["static"]["door"]["node"], mem["default"]["door"]["node"]
        out.append(
            f"- One more node: a second node shares the program's code and read-only data with the "
            f"first, so what it adds is its private pages. The static build's {kb(s['private_kb'])} "
            f"are {kb(s['private_dirty_kb'])} dirty pages: {kb(s['dirty_kb']['program'])} of the "
            f"program's written data, {kb(s['dirty_kb']['heap'])} heap, {kb(s['dirty_kb']['stack'])} "
            f"stack and {kb(s['dirty_kb']['anonymous'])} other anonymous memory. The default build "
            f"adds {kb(d['dirty_kb']['libraries'])} of the shared libraries' relocated and written "
            f"data (the C++ runtime's above all) to its own, {kb(d['private_kb'])} in all. A node "
            f"measured alone would count the libraries' pages as its own whenever nothing else on "
            f"the machine maps them, so this table measures every program beside a second copy.")
    hang = {b: t.get("hangup_disk", b) for b in BUILDS}
    tmp = {b: t.get("hangup", b) for b in BUILDS}
    if hang[RECOMMENDED] and tmp[RECOMMENDED]:
        extra = hang[RECOMMENDED]["door_ms_median"] - tmp[RECOMMENDED]["door_ms_median"]
        out.append(
            f"- Hang-up: the door writes the drop file back (a new file, synced, renamed over the "
            f"old) before it ends; the floor writes nothing. On this machine's disk, shared with "
            f"other work, that made the end {ms(extra)} later than on tmpfs in the median. "
            f"Its goal is {OPENDOORS}'s 0.62 ms as the ratio to the floor it was measured beside "
            f"(0.42 ms), as the spawn row takes its figure: most of either time is the kernel "
            f"waking the process and ending it, which the floor pays too and which moves with "
            f"the machine.")
    out.append(f"- The floor is bench/tools/poll_floor.c, a plain C program built with `cc -O2` "
               f"and the C library shared: what a kit chosen by a sysop is compared with. The "
               f"goals are {OPENDOORS}'s figures, measured against such a floor independently.")
    out.append("- Absolute times move with the machine's load from run to run; the ratios to the "
               "floor measured in the same step are what holds.")
    return out


def document(t, where, took, stolen, load_start, load_end, rev, steps_skipped):
    lines = ["# make bench results", "",
             f"One `make bench` run of {rev} on {where}; load "
             f"average {load_start:.2f} at the start and {load_end:.2f} at the end (the machine "
             f"shared with other work), {stolen:.1f}% of its CPU time stolen by the hypervisor; "
             f"{took:.0f} s. Both builds -O2 -DNDEBUG: the default one linked as `make build` "
             f"links it, the static one as `make static` does.", ""]
    lines += t.markdown()
    if steps_skipped:
        lines += ["", "Not run: " + ", ".join(steps_skipped) + "."]
    goals = [r for r in t.rows if r[-1]]
    missed = [r[0] for r in goals if r[-1] != "yes"]
    lines += ["", f"Goals met by the {RECOMMENDED} build: {len(goals) - len(missed)} of {len(goals)}."
              + (" Not met: " + "; ".join(missed) + "." if missed else "")]
    if t.default_missed:
        lines += ["", "The default build misses: " + "; ".join(t.default_missed) + "."]
    lines += [""] + notes(t)
    return "\n".join(lines) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build-bench", help="the optimised build folder")
    ap.add_argument("--static-build", default="build-bench-static",
                    help="the folder of the statically linked door")
    ap.add_argument("--quick", action="store_true", help="shorter runs, for trying the bench out")
    ap.add_argument("--only", default="", help="comma-separated steps: micro,league," + ",".join(STEPS))
    args = ap.parse_args()
    tools = (ROOT / args.build).resolve()
    doors = {"default": tools / "quillory", "static": (ROOT / args.static_build).resolve() / "quillory"}
    only = set(filter(None, args.only.split(",")))
    where = machine()
    load_start = os.getloadavg()[0]
    start = time.monotonic()
    ticks_before = cpu_times()
    results, skipped = {}, []
    disk = pathlib.Path(tempfile.mkdtemp(prefix="quillory-bench-"))
    shm = pathlib.Path("/dev/shm")
    tmpfs = pathlib.Path(tempfile.mkdtemp(prefix="quillory-bench-", dir=shm)) if shm.is_dir() else disk
    try:
        if not only or "micro" in only:
            log("micro-benchmarks (ConvertMarkup, LocalScreen::Write)")
            results["micro"] = run_micro(tools)
        if not only or "league" in only:
            log("league: toss of 1000 member packets (bench/league_bench.py)")
            results["league"] = league_bench.run(tools)
        for name, (tool, full, quick, limit, builds, on_tmpfs) in STEPS.items():
            if only and name not in only:
                continue
            for build in builds:
                if not doors[build].exists():
                    log(f"{build} {name}: no door at {doors[build]}")
                    skipped.append(f"{build} {name}")
                    continue
                argv = quick if args.quick else full
                log(f"{build} {name}: {tool} {' '.join(argv)}")
                results[f"{build}:{name}"] = run_tool(tools, doors[build], tmpfs if on_tmpfs else disk,
                                                      tool, argv, limit)
    finally:
        shutil.rmtree(disk, ignore_errors=True)
        shutil.rmtree(tmpfs, ignore_errors=True)
    total, steal = (a - b for a, b in zip(cpu_times(), ticks_before))
    (tools / "bench-results.json").write_text(json.dumps(results, indent=1))
    t = Table(results)
    build_rows(t)
    text = document(t, where, time.monotonic() - start, 100.0 * steal / max(total, 1), load_start,
                    os.getloadavg()[0], revision(), skipped)
    (tools / "bench-table.md").write_text(text)
    whole = not args.quick and not only and not skipped
    if whole:
        (ROOT / "bench" / "RESULTS.md").write_text(text)
    print(text, end="")
    failed = any(v is None for v in results.values()) or any("failed" in r for r in t.rows)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
