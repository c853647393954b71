"""The shipped question files: the door's own check, the editor's checks and the
generator's rules."""

import re
import subprocess
import sys

import pytest

from harness import CRLF, DATA, QUILLORY, ROOT

CHECK = ROOT / "scripts" / "check_questions.py"
SHIPPED = sorted(DATA.glob("quest*.dat"))


def run_check(*args, cwd=None):
    return subprocess.run([sys.executable, str(CHECK), "--quillory", QUILLORY, *args], cwd=cwd,
                          capture_output=True, text=True, timeout=60)


def test_every_shipped_question_file_passes_the_door_and_the_editor():
    assert [p.name for p in SHIPPED] == ["quest1.dat", "quest2.dat", "quest3.dat"]
    door = subprocess.run([QUILLORY, "--check", *map(str, SHIPPED)], capture_output=True,
                          text=True, timeout=10)
    assert door.returncode == 0, door.stdout
    assert door.stdout.count(", no problems\n") == len(SHIPPED), door.stdout
    editor = run_check(*map(str, SHIPPED))
    assert editor.returncode == 0, editor.stdout


def test_shipped_files_are_the_ones_their_sources_make(tmp_path):
    made = subprocess.run([sys.executable, str(ROOT / "scripts" / "make_questions.py"), "--out",
                           str(tmp_path)], capture_output=True, text=True, timeout=60)
    assert made.returncode == 0, made.stdout
    for shipped in SHIPPED:
        assert (tmp_path / shipped.name).read_bytes() == shipped.read_bytes(), (
            f"{shipped.name} differs from scripts/questions/{shipped.stem}.txt:"
            " run scripts/make_questions.py")


def record(n, question=None, answers=None, key="B", wrong=None):
    answers = answers or [f"Answer {n}{letter}" for letter in "ABCD"]
    right = answers["ABCD".index(key)]
    return [question or f"Which is question number {n}?",
            *(f"{letter}) {a}" for letter, a in zip("ABCD", answers)), key,
            f"`Correct!` Fact {n}.", wrong or f"^Sorry!^ The answer was {key}) {right}. Fact {n}."]


def good_records():
    return [record(n) for n in range(1, 9)]


def with_record(index, rec):
    records = good_records()
    records[index] = rec
    return records


CASES = [
    ("the same question twice", with_record(5, record(6, question="Which is question number 2?")),
     ":41: the same question as line 9"),
    ("the same answers twice",
     with_record(3, record(4, answers=["Answer 1D", "Answer 1C", "Answer 1B", "Answer 1A"])),
     ":25: the same four answers as line 1"),
    ("two answers alike", with_record(2, record(3, answers=["Red", "Blue", "red", "Green"])),
     ":17: two answers are the same"),
    ("an unlettered answer", with_record(0, record(1)[:2] + ["Answer 1B"] + record(1)[3:]),
     ":3: answer line must start with 'B) '"),
    ("a wrong message naming another answer",
     with_record(7, record(8, wrong="^Sorry!^ The answer was C) Answer 8C.")),
     ":64: the wrong-answer message must name the right answer, B) Answer 8B"),
    ("too many on one template",
     [record(n, question=f"What is the capital of country {n}?") for n in range(1, 7)]
     + good_records(),
     ': 6 questions on the template "capital of"'),
    ("too few questions", good_records()[:3], ": 3 questions, at least 4 wanted"),
]


@pytest.mark.parametrize("name,records,problem", CASES, ids=[c[0] for c in CASES])
def test_editorial_checks_find_what_the_door_plays_without_complaint(tmp_path, name, records,
                                                                      problem):
    path = tmp_path / "quest1.dat"
    path.write_bytes((CRLF.join(line for rec in records for line in rec) + CRLF).encode("cp437"))
    result = run_check("--min", "4", str(path))
    assert result.returncode == 1, result.stdout
    lines = result.stdout.splitlines()
    assert lines[0].endswith(", no problems"), result.stdout  # the door accepts the file
    assert [line for line in lines[1:] if problem in line], result.stdout


def test_the_doors_verdict_comes_first_and_fails_the_check(tmp_path):
    records = good_records()
    records[1][5] = "b"  # a lower-case key never matches
    path = tmp_path / "quest2.dat"
    path.write_bytes((CRLF.join(line for rec in records for line in rec) + CRLF).encode("cp437"))
    result = run_check("--min", "4", str(path))
    assert result.returncode == 1
    assert result.stdout.splitlines() == [
        f'{path}:14: key line must be one of A, B, C, D (it reads "b")']


def test_good_records_pass(tmp_path):
    path = tmp_path / "quest3.dat"
    path.write_bytes((CRLF.join(line for rec in good_records() for line in rec) + CRLF).encode())
    result = run_check("--min", "4", str(path))
    assert result.returncode == 0, result.stdout


# The generator's own rules, met on small sources.
sys.path.insert(0, str(ROOT / "scripts"))
import make_questions  # noqa: E402


def source(question="Which metal is liquid at room temperature?", right="Mercury",
           wrong=("Gallium", "Caesium", "Sodium"), fact="Mercury melts at about -39 °C.",
           short=None, level=1):
    lines = [f"{level} {question}", f"= {right}", *(f"- {w}" for w in wrong), f"+ {fact}"]
    return "\n".join(lines + ([f"! {short}"] if short else []))


def problems_of(*blocks):
    """What the generator says of records, as one list of lines."""
    records = make_questions.parse("\n\n".join(blocks), "quest9.txt")
    try:
        built = make_questions.build(records, seed=9)
    except make_questions.SourceError as e:
        return str(e).splitlines()
    return make_questions.lint(records, built)


LONG_ANSWER = "A very long answer of forty characters ok"
LONG_FACT = "A fact of some length that fits the right-answer line but no more."
BAD = [
    ("a fact cut from the wrong-answer line",
     source(right=LONG_ANSWER, fact=LONG_FACT),
     "the fact does not fit the wrong-answer line: give a '!' fact of at most 27 characters"),
    ("a short fact that does not fit either",
     source(right=LONG_ANSWER, fact=LONG_FACT, short="Still far too long for what is left."),
     "the fact does not fit the wrong-answer line"),
    ("the right choice's word in the question",
     source(question="Which driver let DOS show ANSI colours?", right="ANSI.SYS",
            wrong=("HIMEM.SYS", "EMM386.EXE", "MOUSE.COM"), fact="CONFIG.SYS loaded it."),
     'the choice "ANSI.SYS" shares "ansi" with the question'),
    ("a wrong choice's word in the question, plural folded",
     source(question="Which of these mountains is in Africa?", right="Kilimanjaro",
            wrong=("The Rocky Mountain", "Mont Blanc", "Elbrus")),
     'the choice "The Rocky Mountain" shares "mountain" with the question'),
    ("an unmarked pronoun, read as the caller sees it",
     source(question="Which country gave the Statue of Liberty to the United States?",
            right="France", wrong=("Britain", "Spain", "Italy"),
            fact="It was unveiled in New York Harbor in 1886."),
     'the + fact opens with a pronoun: read "Sorry! The answer was'
     ' A) France. It was unveiled in New York Harbor in 1886." and name the subject, or mark'
     ' it +*'),
    ("an unmarked pronoun in the short fact",
     source(right=LONG_ANSWER, fact=LONG_FACT, short="Its name is short."),
     "the ! fact opens with a pronoun"),
    ("a mark on a fact without a pronoun",
     source().replace("+ Mercury", "+* Mercury"),
     "the + fact is marked read but opens with no pronoun"),
]


@pytest.mark.parametrize("name,block,problem", BAD, ids=[c[0] for c in BAD])
def test_the_generator_fails_a_record_that_breaks_a_rule(name, block, problem):
    found = problems_of(block)
    assert [line for line in found if problem in line], found
    assert all(line.startswith("quest9.txt: record 1 (") for line in found), found


GOOD = [
    ("a plain record", source()),
    ("a short fact that fits", source(right=LONG_ANSWER, fact=LONG_FACT, short="Mercury is rare.")),
    ("a pronoun marked as read", source(fact="Its vapour is poisonous.").replace("+ Its", "+* Its")),
    ("a word all choices share", source(question="Which gas law links pressure and volume?",
                                       right="Boyle's law",
                                       wrong=("Charles's law", "Avogadro's law", "Hooke's law"))),
]


@pytest.mark.parametrize("name,block", GOOD, ids=[c[0] for c in GOOD])
def test_the_generator_passes_a_record_within_the_rules(name, block):
    assert problems_of(block) == []


def test_near_duplicates_are_warned_of_but_a_template_is_not():
    records = make_questions.parse("\n\n".join([
        source(question="Which river flows through Paris?", right="The Seine",
               wrong=("The Loire", "The Rhone", "The Marne")),
        source(question="Which river flows through London?", right="The Thames",
               wrong=("The Severn", "The Trent", "The Mersey")),
        source(question="Through which city does the Seine river flow?", right="Paris",
               wrong=("Lyon", "Rouen", "Lille")),
    ]), "quest9.txt")
    assert make_questions.near_duplicates(records) == [
        "warning: quest9.txt: record 3 (Through which city does the Seine river ) is much like"
        " record 1 (Which river flows through Paris?)"]


def test_read_lists_every_marked_pronoun_as_the_caller_sees_it(tmp_path):
    made = subprocess.run([sys.executable, str(ROOT / "scripts" / "make_questions.py"), "--out",
                           str(tmp_path), "--read", "2"], capture_output=True, text=True,
                          timeout=60)
    assert made.returncode == 0, made.stdout
    assert re.search(r"\n    Sorry! .*\) Boudica\. Her army burned Roman London around AD 60\.\n",
                     made.stdout), made.stdout
    assert "Everest" not in made.stdout  # its fact names its subject
