#!/usr/bin/env python3
"""Checks that each folder of the program includes only the layers below it.

The layers, from the bottom: the platform; the call record and the kit's
state; display; interaction; lifecycle; the top ten; the InterBBS league;
the game. A file may include its own layer and any layer below, never one
above: where a lower layer finds the end of a call it raises it
(kit/call_end.h) and the top carries it out.

Tests, fuzz targets and benchmarks may reach anything. Prints each include
that breaks the order and exits 1, or exits 0 when there is none.
"""

import pathlib
import re
import sys

LAYERS = {
    "kit/platform": 0,
    "kit": 1,
    "kit/dropfiles": 1,
    "kit/display": 2,
    "kit/interaction": 3,
    "kit/lifecycle": 4,
    "kit/bulletin": 5,
    "kit/league": 6,
    "game": 7,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
NOT_PROGRAM = re.compile(r"_(test|fuzzer|bench)\.cpp$|_testing\.h$")


def layer_of(path):
    folder = str(path.parent)
    return LAYERS.get(folder), folder


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    problems = []
    for path in sorted(root.glob("kit/**/*")) + sorted(root.glob("game/*")):
        if path.suffix not in (".h", ".cpp") or NOT_PROGRAM.search(path.name):
            continue
        rel = path.relative_to(root)
        own, folder = layer_of(rel)
        if own is None:
            problems.append(f"{rel}: folder {folder} has no layer in scripts/check_layers.py")
            continue
        for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            target, target_folder = layer_of(pathlib.Path(included))
            if target is None:
                problems.append(f"{rel}: includes {included}, outside the program's layers")
            elif target > own:
                problems.append(f"{rel}: includes {included} ({target_folder} is above {folder})")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layering")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
