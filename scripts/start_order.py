#!/usr/bin/python3
"""Writes scripts/start-order.txt: the functions of the door that a call runs
at its menu (keys echoed there), then those it runs from start-up to the
menu, then those it runs to end the call, each group in the order callgrind
lists them, for the linker to lay out together (see CMakeLists.txt). Once at
the menu the door gives back the pages only start-up ran, so the menu's code
laid out first keeps what stays resident small.

Runs bench/tools/door_driver's cost step (a call on a pseudo-terminal with
DOOR.SYS and one on a TCP socket with DOOR32.SYS) with the door under
callgrind, which writes one profile up to the end of start-up, one for the
menu up to the hang-up and one for the rest. Needs valgrind and a bench build
(make bench, or cmake with -DVANTREL_BENCH=ON):

    scripts/start_order.py [BUILD]      # BUILD defaults to build-bench

Run it again when start-up code has moved a lot; a stale list only makes the
door keep more of its code resident, it never changes what the door does."""

import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]


def functions_run(path, program):
    """Function names callgrind's profile at `path` saw run in `program`."""
    objects, names, found = {}, {}, []
    current = ""
    for line in open(path, encoding="utf-8", errors="replace"):
        m = re.match(r"^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
        if not m:
            continue
        key, ident, name = m.groups()
        table = objects if key in ("ob", "cob") else names
        if name:
            table[ident] = name
        if key == "ob":
            current = objects[ident]
        elif key == "fn" and current == program and not names[ident].startswith("0x"):
            found.append(names[ident])  # (an address names code without a symbol)
    return found


def main():
    build = (ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build-bench")).resolve()
    door = build / "quillory"
    # The phases' boundaries: the end of start-up and the hang-up.
    marks = ["_ZN7vantrel11LinuxSystem11StartupOverEv", "_ZN7vantrel11CarrierLostERNS_3KitE"]
    with tempfile.TemporaryDirectory() as tmp:
        wrapper = pathlib.Path(tmp) / "door"
        dumps = " ".join(f"--dump-before={m}" for m in marks)
        wrapper.write_text("#!/bin/sh\nexec valgrind -q --tool=callgrind --demangle=no "
                           f"{dumps} --callgrind-out-file={tmp}/callgrind.%p.out {door} \"$@\"\n")
        wrapper.chmod(0o755)
        subprocess.run([str(build / "door_driver"), "--door", str(wrapper), "--tools", str(build),
                        "--data", str(ROOT / "data"), "--work", f"{tmp}/work", "cost", "50"],
                       check=True, stdout=subprocess.DEVNULL, timeout=600)
        # callgrind.PID.out.1 is start-up, .2 the menu, .3 (or the last) the end.
        phases = [[], [], []]
        for profile in sorted(pathlib.Path(tmp).glob("callgrind.*.out*")):
            part = profile.name.rsplit(".", 1)[-1]
            phase = min(int(part), 3) - 1 if part.isdigit() else 2
            phases[phase] += functions_run(profile, str(door))
        order, seen = [], set()
        for name in phases[1] + phases[0] + phases[2]:
            if name not in seen:
                seen.add(name)
                order.append(name)
    if not order:
        sys.exit("start_order: callgrind saw no function of the door run")
    (ROOT / "scripts" / "start-order.txt").write_text("\n".join(order) + "\n")
    print(f"start_order: {len(order)} functions in scripts/start-order.txt")


if __name__ == "__main__":
    main()
