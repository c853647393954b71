#!/usr/bin/env python3
"""Checks QUILLORY question files before they ship.

A question file is a plain run of eight-line records (question, answers A to
D, key, right-answer message, wrong-answer message) with CR LF line ends and
nothing before, between or after the records: the game reads it line by line
and stops with "Input Past End" if a record is cut short. Every line is shown
through the colour markup, so a stray code character would vanish or colour
the rest of the line; and each line has to fit the row it is shown on.

Usage: check_questions.py [FILE ...]   (default: data/quest1.dat to quest3.dat)
Prints one line per problem and a summary per file; exits 1 on any error.
"""

import re
import sys
from pathlib import Path

CODES = "~`@^|{}"  # the colour markup code characters
PREFIXES = "*%"  # dim and blink, only directly before an opening code
LETTERS = "ABCD"
MIN_RECORDS = 40

# Longest plain text for each line of a record: the question and the two
# messages are centred on an 80-column row (two columns kept free so a line
# never touches the edge), the answers start in column 33.
LIMITS = {"question": 78, "answer": 47, "right": 78, "wrong": 78}
ROLES = ["question", "answer", "answer", "answer", "answer", "key", "right", "wrong"]
MARKUP_ALLOWED = {"right", "wrong"}


def plain_form(line):
    """The text the caller reads, or an error for markup that does not pair up.

    Pairs of one code character are removed; a prefix is removed with the
    opening code it stands before. A code character without a twin is shown
    as it is by the game, which in a question file is always a slip.
    """
    for code in CODES:
        count = line.count(code)
        if count % 2:
            return None, f"unpaired markup character {code!r}"
    text = line
    for code in CODES:
        text = re.sub("[" + re.escape(PREFIXES) + "]{1,2}" + re.escape(code), code, text)
    return "".join(ch for ch in text if ch not in CODES), None


def check_file(path):
    errors, notes = [], []

    def error(line_no, message):
        errors.append(f"{path}:{line_no}: {message}")

    data = Path(path).read_bytes()
    if not data:
        error(0, "empty file: the category would end at once")
        return errors, notes, 0
    if not data.endswith(b"\r\n"):
        error(0, "the last line must end with CR LF and nothing may follow it")
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n")
    for no, raw in enumerate(lines, 1):
        if b"\r" in raw or b"\n" in raw:
            error(no, "bare CR or LF: every line must end with CR LF")
        bad = sorted({b for b in raw if b < 32 or b == 127})
        if bad:
            error(no, f"control bytes {bad}")
        if raw != raw.rstrip(b" ") or raw != raw.lstrip(b" "):
            error(no, "blanks at the start or end of the line")
    if len(lines) % 8:
        error(len(lines), f"{len(lines)} lines is not a whole number of 8-line records")

    records = len(lines) // 8
    if records < MIN_RECORDS:
        error(0, f"only {records} questions, at least {MIN_RECORDS} wanted")
    keys = {letter: 0 for letter in LETTERS}
    questions = set()
    for r in range(records):
        base = r * 8
        record = [raw.decode("cp437") for raw in lines[base:base + 8]]
        plain = []
        for i, (role, text) in enumerate(zip(ROLES, record)):
            no = base + i + 1
            if not text:
                error(no, f"empty {role} line")
            shown, problem = plain_form(text)
            if problem:
                error(no, problem)
                shown = text
            elif shown != text and role not in MARKUP_ALLOWED:
                error(no, f"markup characters in the {role} line")
            if role in LIMITS and len(shown) > LIMITS[role]:
                error(no, f"{role} is {len(shown)} characters, at most {LIMITS[role]} fit")
            plain.append(shown)

        for n, letter in enumerate(LETTERS):
            if not record[1 + n].startswith(letter + ") "):
                error(base + 2 + n, f"answer line must start with '{letter}) '")
        key = record[5]
        if key not in LETTERS or len(key) != 1:
            error(base + 6, f"key {key!r} must be one upper-case letter A to D")
            if key[:3] in {f"{letter}) " for letter in LETTERS} or not key:
                error(base + 6, "the records are out of step from here on; not checked further")
                break
            continue
        keys[key] += 1

        answers = [a[3:] for a in plain[1:5]]
        if len(set(a.lower() for a in answers)) < 4:
            error(base + 2, "two answers are the same")
        told = re.search(r"answer was ([A-D])\) (.*?)\.?$", plain[7])
        if told and (told.group(1) != key or told.group(2) != answers[LETTERS.index(key)]):
            error(base + 8, f"wrong-answer message names {told.group(1)}) {told.group(2)},"
                            f" but the key is {key}) {answers[LETTERS.index(key)]}")
        question = plain[0].lower()
        if question in questions:
            notes.append(f"{path}:{base + 1}: question asked twice")
        questions.add(question)

    spread = ", ".join(f"{letter} {count}" for letter, count in keys.items())
    notes.append(f"{path}: {records} questions; right answers {spread}")
    if records and max(keys.values()) - min(keys.values()) > records // 4:
        notes.append(f"{path}: the right answers are unevenly spread")
    return errors, notes, records


def main(argv):
    root = Path(__file__).resolve().parent.parent
    paths = argv[1:] or [str(root / "data" / f"quest{n}.dat") for n in (1, 2, 3)]
    failed = False
    for path in paths:
        try:
            errors, notes, _ = check_file(path)
        except OSError as e:
            print(f"{path}: {e.strerror}")
            failed = True
            continue
        for line in errors + notes:
            print(line)
        failed |= bool(errors)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
