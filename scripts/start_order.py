#!/usr/bin/python3
"""Writes scripts/start-order.txt: the functions of the door that run for
every key echoed at its menu, then the rest of what a call runs at its menu,
then those it runs from start-up to the menu, then those it runs to end the
call, each group in the order callgrind lists them, for the linker to lay out
together (see CMakeLists.txt). Once at the menu the door gives back the pages
only start-up ran, so the menu's code laid out first keeps what stays
resident small, and the code of a key in few pages and cache lines keeps the
cost of a key down when it comes to a cold CPU.

Runs bench/tools/measure_syscalls (a call on a pseudo-terminal with
DOOR.SYS and one on a TCP socket with DOOR32.SYS, keys echoed at the menu)
and measure_idle (calls left at the menu past a minute's turn) with the
door under callgrind, which writes one profile up to the end of start-up, one
for the menu up to the hang-up and one for the rest. What runs for every key
is what ran once a key more often in the first than in the second. Needs
valgrind and a bench build (make bench, or cmake with -DVANTREL_BENCH=ON):

    scripts/start_order.py [BUILD]      # BUILD defaults to build-bench

Run it again when the code has moved a lot; a stale list only makes the door
keep more of its code resident and a key cost a little more, it never
changes what the door does."""

import collections
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
# Keys echoed at the menu in the profiled call.
KEYS = 50


def functions_run(path, program):
    """The function names callgrind's profile at `path` saw run in `program`,
    in its order, and for each how many times each of its instructions ran
    (the profile is written with --dump-instr=yes --compress-pos=no); the C
    library's functions are counted too, under "libc:NAME"."""
    objects, names, found = {}, {}, []
    runs = collections.defaultdict(collections.Counter)
    current = function = ""
    after_call = False
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            if line.startswith("calls="):
                after_call = True  # the next cost line is the call's, callee included
                continue
            cost = re.match(r"^(0x[0-9a-f]+) \d+ (\d+)", line)
            if cost and not after_call and current == program:
                runs[function][int(cost.group(1), 16)] += int(cost.group(2))
            elif cost and not after_call and current.endswith("/libc.so.6"):
                runs["libc:" + function][int(cost.group(1), 16)] += int(cost.group(2))
            after_call = False
            continue
        key, ident, name = m.groups()
        table = objects if key in ("ob", "cob") else names
        if name:
            table[ident] = name
        if key == "ob":
            current = objects[ident]
        elif key == "fn":
            function = names[ident]
            if current == program and not function.startswith("0x"):
                found.append(function)  # (an address names code without a symbol)
    return found, runs


def profile(build, door, step, out):
    """Runs the measurement `step` (a bench/tools program and its arguments)
    with the door under callgrind, whose profiles
    of each call go to the folder `out`: PID.out.1 up to the end of start-up,
    .2 the menu up to the hang-up, the last the end of the call."""
    # The phases' boundaries: the end of start-up and the hang-up.
    marks = ["_ZN7vantrel11LinuxSystem11StartupOverEv", "_ZN7vantrel11CarrierLostERNS_3KitE"]
    out.mkdir()
    wrapper = out / "door"
    dumps = " ".join(f"--dump-before={m}" for m in marks)
    wrapper.write_text("#!/bin/sh\nexec valgrind -q --tool=callgrind --demangle=no "
                       "--dump-instr=yes --compress-pos=no "
                       f"{dumps} --callgrind-out-file={out}/callgrind.%p.out {door} \"$@\"\n")
    wrapper.chmod(0o755)
    subprocess.run([str(build / step[0]), "--door", str(wrapper), "--tools", str(build),
                    "--data", str(ROOT / "data"), "--work", f"{out}/work", *step[1:]],
                   check=True, stdout=subprocess.DEVNULL, timeout=600)
    phases = [[], [], []]
    menus = []
    for path in sorted(out.glob("callgrind.*.out*")):
        part = path.name.rsplit(".", 1)[-1]
        phase = min(int(part), 3) - 1 if part.isdigit() else 2
        found, runs = functions_run(path, str(door))
        phases[phase] += found
        if phase == 1:
            menus.append((found, runs))
    return phases, menus


def main():
    build = (ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build-bench")).resolve()
    door = build / "quillory"
    with tempfile.TemporaryDirectory() as tmp:
        # Calls with keys echoed at the menu, and calls idle at the menu past
        # a minute's turn (the status rows' clock, the time limits), which
        # those are too short to see.
        keyed, keyed_menus = profile(build, door, ["measure_syscalls", str(KEYS)],
                                     pathlib.Path(tmp) / "keys")
        idle, idle_menus = profile(build, door, ["measure_idle", "65"], pathlib.Path(tmp) / "idle")
    # What runs for every key: a function with an instruction that ran at
    # least once for every other key (the keys typed and rubbed out in turn)
    # more in a call with keys at its menu than in the idle one (which shows
    # the menu too, so a loop over the menu's file is not taken for one).
    quiet = collections.Counter()
    for _, runs in idle_menus:
        for function, counts in runs.items():
            for address, n in counts.items():
                quiet[(function, address)] = max(quiet[(function, address)], n)
    per_key, libc = [], []
    for found, runs in keyed_menus:
        for function in found + [f for f in runs if f.startswith("libc:")]:
            if any(n - quiet[(function, a)] >= KEYS // 2 for a, n in runs[function].items()):
                if function.startswith("libc:"):
                    libc.append(function[len("libc:"):])
                else:
                    per_key.append(function)
    # The static build links the C library in: its functions that run for
    # every key go with the program's, named without their symbol version
    # (the other build has none of them, and the linker passes over names it
    # lacks). Of the string functions the CPU chooses among, this names the
    # one valgrind's CPU took.
    per_key += [function.split("@")[0] for function in libc]
    order, seen = [], set()
    for name in per_key + keyed[1] + idle[1] + keyed[0] + idle[0] + keyed[2] + idle[2]:
        if name not in seen:
            seen.add(name)
            order.append(name)
    if not order:
        sys.exit("start_order: callgrind saw no function of the door run")
    (ROOT / "scripts" / "start-order.txt").write_text("\n".join(order) + "\n")
    print(f"start_order: {len(order)} functions in scripts/start-order.txt, "
          f"{len(set(per_key))} of them run for every key")


if __name__ == "__main__":
    main()
