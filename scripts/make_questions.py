#!/usr/bin/env python3
"""Writes the shipped question files from their readable sources.

Each category is kept as UTF-8 text in scripts/questions/questN.txt and
written to data/questN.dat as the game reads it: eight-line records in code
page 437 with CR LF line ends. A source record is a block of lines, blocks
apart by an empty line:

    2 Which planet is closest to the Sun?
    = Mercury
    - Venus
    - Earth
    - Mars
    + Mercury circles the Sun in just 88 days.
    ! (optional) a shorter fact for the wrong-answer line

The leading digit is the difficulty (1 easy, 2 for a well-read adult, 3
hard). "=" is the right answer, "-" the three wrong ones, "+" the fact both
messages teach. The right answer goes to a letter taken from a shuffled,
evenly spread run of A to D fixed per file, so a rebuild gives the same
bytes; answers that are all numbers are shown in ascending order instead.
The wrong-answer line names the right answer and, where it fits, the fact.

The fact follows the answer there ("The answer was B) Mercury. <fact>"), so a
fact that opens with a pronoun (It, Its, They, ...) reads as if about the
answer. Each such fact is read once as the caller sees it and then marked
with a star on its tag, "+*" or "!*", to confirm that the pronoun means what
it seems to; an unmarked one fails, and --read lists the marked ones again.

The generator fails a file on any record that breaks a rule: a line too
long for its row; a fact that does not fit the wrong-answer line without a
"!" fact that does; a choice whose distinctive word (one no other choice
has) stands in the question, giving it away or luring the caller; an
unmarked opening pronoun. It warns, without failing, on questions of one
file that share most of their words.

Usage: make_questions.py [--out FOLDER] [--read] [N ...]   (default: data/, 1 2 3)
Exits 1 on any source problem, writing nothing for that file.
"""

import random
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = ROOT / "scripts" / "questions"
LETTERS = "ABCD"
RIGHT = "`Correct!` "
WRONG = "^Sorry!^ "
# The plain width of a centred row and of an answer from column 33; the
# program's check (quillory --check) holds the same limits.
ROW = 80
ANSWER = 48
# Openings that make a fact read as if about the answer named before it.
PRONOUN = re.compile(r"(It|Its|They|Their|He|His|She|Her|This)\b")
# Words that say nothing of what a question or a choice is about.
STOP = set("""a an the of and or in on at to by for from with as is are was were be been its it
their they his her he she this that which what who whom whose how when where why does do did
one two into than then about after before over under first most more""".split())
# Two records of a file whose questions and right answers share at least
# this part of their words are worth a second look as near-duplicates; a
# template such as "Which river flows through Paris?" alone stays below it.
NEAR = 0.6


class SourceError(Exception):
    pass


def parse(text, name):
    """The records of a source file as dicts, in file order."""
    records = []
    for block_no, block in enumerate(re.split(r"\n\s*\n", text.strip()), 1):
        rec = {"wrong": [], "short": None, "right": None, "fact": None, "read": set()}
        for line in block.splitlines():
            tag, _, rest = line.partition(" ")
            rest = rest.strip()
            if tag in ("+*", "!*"):
                tag = tag[0]
                rec["read"].add("fact" if tag == "+" else "short")
            if tag in "123" and len(tag) == 1 and "question" not in rec:
                rec["level"], rec["question"] = int(tag), rest
            elif tag == "=":
                rec["right"] = rest
            elif tag == "-":
                rec["wrong"].append(rest)
            elif tag == "+":
                rec["fact"] = rest
            elif tag == "!":
                rec["short"] = rest
            else:
                raise SourceError(f"{name}: record {block_no}: cannot read {line!r}")
        if "question" not in rec or not rec["right"] or len(rec["wrong"]) != 3 or not rec["fact"]:
            raise SourceError(f"{name}: record {block_no}: needs a question, one '=', three '-'"
                              " and a '+' line")
        rec["where"] = f"{name}: record {block_no} ({rec['question'][:40]})"
        records.append(rec)
    return records


def number(text):
    """The leading number of an answer such as "32 °F" or "1,024", and what
    follows it; None when the answer does not start with a number."""
    match = re.fullmatch(r"(-?[\d,]*\d(?:\.\d+)?)(.*)", text)
    return (float(match.group(1).replace(",", "")), match.group(2)) if match else None


def build(records, seed):
    """The eight lines of each record, in order."""
    slots = [LETTERS[i % 4] for i in range(len(records))]
    random.Random(seed).shuffle(slots)
    out = []
    for rec, slot in zip(records, slots):
        answers = [rec["right"]] + rec["wrong"]
        numbers = [number(a) for a in answers]
        if all(numbers) and len({unit for _, unit in numbers}) == 1:
            answers.sort(key=lambda a: number(a)[0])
        else:
            answers = list(rec["wrong"])
            answers.insert(LETTERS.index(slot), rec["right"])
        key = LETTERS[answers.index(rec["right"])]
        named = f"{key}) {rec['right']}"
        right = RIGHT + rec["fact"]
        wrong = None
        problems = []
        for candidate in (f"The answer was {named}. {rec['fact']}", f"It was {named}. {rec['fact']}",
                          f"{named}. {rec['fact']}",
                          rec["short"] and f"It was {named}. {rec['short']}",
                          rec["short"] and f"{named}. {rec['short']}",
                          f"The answer was {named}."):
            if candidate and len(WRONG) - 2 + len(candidate) <= ROW:
                wrong = WRONG + candidate
                break
        if wrong == WRONG + f"The answer was {named}.":
            room = ROW - (len(WRONG) - 2) - len(f"{named}. ")
            problems.append(f"the fact does not fit the wrong-answer line: give a '!' fact of at"
                            f" most {room} characters")
        if len(rec["question"]) > ROW:
            problems.append(f"question is {len(rec['question'])} characters")
        if len(right) - 2 > ROW:
            problems.append(f"right-answer line is {len(right) - 2} characters")
        if wrong is None:
            problems.append("the answer alone does not fit the wrong-answer line")
        for n, answer in enumerate(answers):
            if len(answer) + 3 > ANSWER:
                problems.append(f"answer {LETTERS[n]} is {len(answer) + 3} characters")
        if problems:
            raise SourceError(f"{rec['where']}: " + "; ".join(problems))
        out.append([rec["question"]] + [f"{LETTERS[n]}) {a}" for n, a in enumerate(answers)] +
                   [key, right, wrong])
    return out


def words(text):
    """The words of a question or answer that say what it is about, folded
    so that "colours" meets "colour" and "Newton's" meets "Newton"."""
    found = set()
    for word in re.findall(r"[a-z0-9]+(?:[,.][0-9]+)*(?:'[a-z]+)?", text.lower()):
        word = re.sub(r"'s?$", "", word)
        if len(word) > 3 and word.endswith("s") and not word.endswith("ss"):
            word = word[:-1]
        if word not in STOP:
            found.add(word)
    return found


def giveaways(rec):
    """The choices whose distinctive words, ones no other choice has, stand
    in the question."""
    choices = [rec["right"]] + rec["wrong"]
    asked = words(rec["question"])
    found = []
    for n, choice in enumerate(choices):
        others = set().union(*(words(c) for m, c in enumerate(choices) if m != n))
        shared = (words(choice) - others) & asked
        if shared:
            found.append(f"the choice \"{choice}\" shares \"{', '.join(sorted(shared))}\" with"
                         " the question")
    return found


def pronoun_facts(rec):
    """The record's fact lines ("fact", "short") that open with a pronoun."""
    return [kind for kind in ("fact", "short") if rec[kind] and PRONOUN.match(rec[kind])]


def lint(records, built):
    """The rules a record breaks beyond the line lengths: giveaways, opening
    pronouns not confirmed by a mark, marks on facts without one."""
    problems = []
    for rec, lines in zip(records, built):
        found = giveaways(rec)
        opening = pronoun_facts(rec)
        for kind in opening:
            if kind not in rec["read"]:
                shown = lines[7] if kind == "short" or rec["fact"] in lines[7] else lines[6]
                found.append(f"the {'!' if kind == 'short' else '+'} fact opens with a pronoun:"
                             f" read \"{plain(shown)}\" and name the subject, or mark it"
                             f" {'!*' if kind == 'short' else '+*'}")
        for kind in rec["read"] - set(opening):
            found.append(f"the {'!' if kind == 'short' else '+'} fact is marked read but opens"
                         " with no pronoun")
        problems += [f"{rec['where']}: {problem}" for problem in found]
    return problems


def near_duplicates(records):
    """Pairs of records whose questions and answers share most of their
    words, as warnings."""
    asked = [words(rec["question"]) | words(rec["right"]) for rec in records]
    found = []
    for i, first in enumerate(asked):
        for j in range(i + 1, len(asked)):
            both, either = first & asked[j], first | asked[j]
            if either and len(both) / len(either) >= NEAR:
                found.append(f"warning: {records[j]['where']} is much like record {i + 1}"
                             f" ({records[i]['question'][:40]})")
    return found


def plain(line):
    """A message line as the caller reads it, without its colour codes."""
    return line.replace(RIGHT, "Correct! ").replace(WRONG, "Sorry! ")


def check_mix(records, name):
    """About a third of each difficulty, mixed so that a round turns harder
    and easier by turns: never more than three of one level in a row."""
    problems = []
    for level in (1, 2, 3):
        share = sum(r["level"] == level for r in records) / len(records)
        if not 0.27 <= share <= 0.40:
            problems.append(f"level {level} is {share:.0%} of the questions")
    run = 1
    for before, rec in zip(records, records[1:]):
        run = run + 1 if rec["level"] == before["level"] else 1
        if run > 3:
            problems.append(f"record {rec['where'].split('record ', 1)[1]}: the fourth "
                            f"level-{rec['level']} question in a row")
    if problems:
        raise SourceError(f"{name}: " + "; ".join(problems))


def write(n, folder, read=False):
    source = SOURCES / f"quest{n}.txt"
    records = parse(source.read_text(encoding="utf-8"), source.name)
    check_mix(records, source.name)
    built = build(records, seed=n)
    problems = lint(records, built)
    if problems:
        raise SourceError("\n".join(problems))
    for warning in near_duplicates(records):
        print(warning)
    if read:
        for rec, record in zip(records, built):
            if pronoun_facts(rec):
                print(f"{rec['where']}\n    {plain(record[6])}\n    {plain(record[7])}")
    lines = [line for record in built for line in record]
    text = "".join(line + "\r\n" for line in lines)
    try:
        data = text.encode("cp437")
    except UnicodeEncodeError as e:
        raise SourceError(f"{source.name}: {text[e.start]!r} is not in code page 437") from e
    target = folder / f"quest{n}.dat"
    target.write_bytes(data)
    levels = {level: sum(r["level"] == level for r in records) for level in (1, 2, 3)}
    opening = sum(bool(pronoun_facts(rec)) for rec in records)
    print(f"{target}: {len(records)} questions "
          f"(easy {levels[1]}, middle {levels[2]}, hard {levels[3]}); "
          f"{opening} with a fact opening with a pronoun, each marked as read")


def main(argv):
    args = argv[1:]
    folder = ROOT / "data"
    read = "--read" in args
    args = [a for a in args if a != "--read"]
    if args[:1] == ["--out"] and len(args) > 1:
        folder, args = Path(args[1]), args[2:]
    failed = False
    for n in args or ["1", "2", "3"]:
        try:
            write(n, folder, read)
        except SourceError as e:
            print(e)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
