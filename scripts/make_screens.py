#!/usr/bin/env python3
"""Writes QUILLORY's display files into data/.

Each screen is built here from coloured runs of text and written as code page
437 bytes with CR LF line ends, the way a DOS ANSI editor would save it. The
door sends every line unchanged, so a few rules keep the screens safe on any
ANSI terminal:

- at most 79 visible columns a line, so no line wraps on an 80-column screen
  (ANSI.SYS wraps at once when column 80 is written, and the CR LF that
  follows would then leave a blank row);
- at most 20 lines for the one-page screens: the viewer pages after 21 lines,
  and the menu has to stay above its prompt on row 19;
- colours and the screen erase only (SGR and ESC[2J), never a cursor move
  without a count, so no screen is mistaken for an animation and the viewer's
  row count stays true;
- every line starts with its own colour and ends with a reset, because the
  local console restores white on black before each line.

Run it from anywhere: python3 scripts/make_screens.py
"""

from pathlib import Path

ESC = "\x1b"
RESET = ESC + "[0m"
CLEAR = RESET + ESC + "[2J"
WIDTH = 79  # widest line that never wraps
INNER = WIDTH - 2  # inside a full-width frame

# PC colour numbers (0-15) to the ANSI colour index of SGR 30-37 / 40-47.
ANSI_INDEX = [0, 4, 2, 6, 1, 5, 3, 7]

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DARK_GREY, LIGHT_BLUE, LIGHT_GREEN, LIGHT_CYAN = range(8, 12)
LIGHT_RED, LIGHT_MAGENTA, YELLOW, WHITE = range(12, 16)


def sgr(fg, bg=BLACK, blink=False):
    codes = ["0"]
    if fg >= 8:
        codes.append("1")
    if blink:
        codes.append("5")
    codes.append(str(30 + ANSI_INDEX[fg % 8]))
    codes.append(str(40 + ANSI_INDEX[bg]))
    return ESC + "[" + ";".join(codes) + "m"


class Run:
    """Text in one colour."""

    def __init__(self, fg, text, bg=BLACK, blink=False):
        self.attr = (fg, bg, blink)
        self.text = text


def runs_width(runs):
    return sum(len(r.text) for r in runs)


def render(runs):
    """One line: its colour changes, its text, a reset at the end."""
    out, attr = [], None
    for r in runs:
        if not r.text:
            continue
        if r.attr != attr:
            out.append(sgr(*r.attr))
            attr = r.attr
        out.append(r.text)
    out.append(RESET)
    return "".join(out)


def pad(runs, width, align="left"):
    """Runs filled with blanks to width, placed left, centre or right."""
    spare = width - runs_width(runs)
    assert spare >= 0, f"{runs_width(runs)} columns do not fit in {width}"
    if align == "centre":
        left = spare // 2
    elif align == "right":
        left = spare
    else:
        left = 0
    return [Run(GREY, " " * left)] + list(runs) + [Run(GREY, " " * (spare - left))]


# ---------------------------------------------------------------- frames


def top(fg, title=None, title_fg=WHITE, left="╔", right="╗", fill="═"):
    if not title:
        return [Run(fg, left + fill * INNER + right)]
    label = f" {title} "
    before = (INNER - len(label)) // 2
    after = INNER - len(label) - before
    return [
        Run(fg, left + fill * (before - 1) + "╡"),
        Run(title_fg, label),
        Run(fg, "╞" + fill * (after - 1) + right),
    ]


def bottom(fg, title=None, title_fg=WHITE):
    return top(fg, title, title_fg, left="╚", right="╝")


def divider(fg):
    return [Run(fg, "╟" + "─" * INNER + "╢")]


def framed(fg, runs=(), align="left", indent=0):
    """A frame row holding runs, the rest filled with blanks."""
    inner = [Run(GREY, " " * indent)] + list(runs) if indent else list(runs)
    return [Run(fg, "║")] + pad(inner, INNER, align) + [Run(fg, "║")]


# ---------------------------------------------------------------- big letters

# Block letters six rows high: solid blocks for the face, double lines for the
# shadow that falls to the right and below.
FONT = {
    "Q": [" ██████╗ ", "██╔═══██╗", "██║   ██║", "██║▄▄ ██║", "╚██████╔╝", " ╚══▀▀═╝ "],
    "U": ["██╗   ██╗", "██║   ██║", "██║   ██║", "██║   ██║", "╚██████╔╝", " ╚═════╝ "],
    "I": ["██╗", "██║", "██║", "██║", "██║", "╚═╝"],
    "L": ["██╗     ", "██║     ", "██║     ", "██║     ", "███████╗", "╚══════╝"],
    "O": [" ██████╗ ", "██╔═══██╗", "██║   ██║", "██║   ██║", "╚██████╔╝", " ╚═════╝ "],
    "R": ["██████╗ ", "██╔══██╗", "██████╔╝", "██╔══██╗", "██║  ██║", "╚═╝  ╚═╝"],
    "Y": ["██╗   ██╗", "╚██╗ ██╔╝", " ╚████╔╝ ", "  ╚██╔╝  ", "   ██║   ", "   ╚═╝   "],
    "H": ["██╗  ██╗", "██║  ██║", "███████║", "██╔══██║", "██║  ██║", "╚═╝  ╚═╝"],
    "E": ["███████╗", "██╔════╝", "█████╗  ", "██╔══╝  ", "███████╗", "╚══════╝"],
    "P": ["██████╗ ", "██╔══██╗", "██████╔╝", "██╔═══╝ ", "██║     ", "╚═╝     "],
    "T": ["████████╗", "╚══██╔══╝", "   ██║   ", "   ██║   ", "   ██║   ", "   ╚═╝   "],
    "A": [" █████╗ ", "██╔══██╗", "███████║", "██╔══██║", "██║  ██║", "╚═╝  ╚═╝"],
    "N": ["███╗   ██╗", "████╗  ██║", "██╔██╗ ██║", "██║╚██╗██║", "██║ ╚████║", "╚═╝  ╚═══╝"],
    "K": ["██╗  ██╗", "██║ ██╔╝", "█████╔╝ ", "██╔═██╗ ", "██║  ██╗", "╚═╝  ╚═╝"],
    "S": ["███████╗", "██╔════╝", "███████╗", "╚════██║", "███████║", "╚══════╝"],
    "!": ["██╗", "██║", "██║", "╚═╝", "██╗", "╚═╝"],
    "1": [" ██╗", "███║", "╚██║", " ██║", " ██║", " ╚═╝"],
    "2": ["██████╗ ", "╚════██╗", " █████╔╝", "██╔═══╝ ", "███████╗", "╚══════╝"],
    "3": ["██████╗ ", "╚════██╗", " █████╔╝", " ╚═══██╗", "██████╔╝", "╚═════╝ "],
    " ": ["  "] * 6,
}
FACE = set("█▀▄")


def big(text, face, shadow):
    """Six lines of runs; face is one colour per row (a gradient)."""
    rows = []
    for r in range(6):
        runs = []
        for ch in "".join(FONT[c][r] for c in text):
            fg = face[r] if ch in FACE else shadow
            # A blank looks the same in any colour: it joins the run before it.
            if runs and (ch == " " or runs[-1].attr[0] == fg):
                runs[-1].text += ch
            else:
                runs.append(Run(fg, ch))
        rows.append(runs)
    return rows


# ---------------------------------------------------------------- screens

TITLE_COOL = [WHITE, LIGHT_CYAN, LIGHT_CYAN, CYAN, CYAN, CYAN]
TITLE_WARM = [WHITE, YELLOW, YELLOW, YELLOW, BROWN, BROWN]

# Menu keys in the colours the menu prompt gives them.
CATEGORIES = [
    ("1", LIGHT_RED, RED, "Science & Nature",
     "stars, atoms, plants, animals and you"),
    ("2", YELLOW, BROWN, "History & Geography",
     "empires, explorers, countries, rivers"),
    ("3", LIGHT_BLUE, BLUE, "Computers & the BBS Era",
     "modems, DOS, ANSI and the early Net"),
]


def dots(text, width):
    return [Run(WHITE, text + " "), Run(DARK_GREY, "." * (width - len(text) - 1))]


def open_screen():
    f = LIGHT_BLUE
    lines = [top(f), framed(f)]
    lines += [framed(f, row, "centre") for row in big("QUILLORY", TITLE_COOL, BLUE)]
    lines += [
        framed(f),
        framed(f, [Run(DARK_GREY, "░▒▓"), Run(YELLOW, "  T H E   M U L T I P L E - C H O I C E"
                                              "   T R I V I A   D O O R  "),
                   Run(DARK_GREY, "▓▒░")], "centre"),
        framed(f),
        divider(f),
        framed(f, [Run(LIGHT_RED, "Science & Nature"), Run(DARK_GREY, "  ■  "),
                   Run(YELLOW, "History & Geography"), Run(DARK_GREY, "  ■  "),
                   Run(LIGHT_BLUE, "Computers & the BBS Era")], "centre"),
        framed(f, [Run(GREY, "Ten points for every right answer"), Run(DARK_GREY, "  ■  "),
                   Run(GREY, "a Top-Ten list of the best")], "centre"),
        divider(f),
        framed(f, [Run(DARK_GREY, "A Vantrel door"),
                   Run(GREY, " " * 40),
                   Run(LIGHT_GREEN, "Loading, please wait"),
                   Run(LIGHT_GREEN, "...", blink=True)], "centre"),
        bottom(f),
    ]
    return lines


def menu_screen():
    f = BLUE
    lines = [top(f)]
    lines += [framed(f, row, "centre") for row in big("QUILLORY", TITLE_WARM, RED)]
    lines += [
        framed(f, [Run(DARK_GREY, "───── "), Run(LIGHT_CYAN, "The Multiple-Choice Trivia Door"),
                   Run(DARK_GREY, " ─────")], "centre"),
        top(f, "M A I N   M E N U", YELLOW, left="╠", right="╣"),
        framed(f),
    ]
    entries = CATEGORIES + [
        ("H", LIGHT_GREEN, GREEN, "How to Play", "the rules, the scoring, the limits"),
        ("Q", LIGHT_MAGENTA, MAGENTA, "Quit", "see the Top Ten, back to the BBS"),
    ]
    for key, bright, dark, name, about in entries:
        lines.append(framed(f, [
            Run(dark, "▐"), Run(WHITE, key, bg=dark), Run(dark, "▌"),
            Run(GREY, "  "), *dots(name, 27), Run(GREY, " "), Run(bright, about)], indent=4))
    lines += [framed(f), bottom(f)]
    return lines


def category_screen(index):
    key, bright, dark, name, _ = CATEGORIES[index]
    words = ["O N E", "T W O", "T H R E E"][index]
    blurb = [
        ["From the stars overhead to the cells inside you:",
         "planets and atoms, plants and animals, the",
         "forces and the chemistry that make the world go."],
        ["Kings and emperors, explorers and revolutions,",
         "capitals, rivers, mountains and the seas: the",
         "story of the world and the map that goes with it."],
        ["Modems that sang at 2400 bps, DOS prompts, ANSI",
         "art and the sysops who ran the boards, up to",
         "the first days of the Internet and the Web."],
    ][index]
    digit = big(key, [WHITE, bright, bright, bright, dark, dark], dark)
    text = [
        [],
        [Run(GREY, "C A T E G O R Y   "), Run(bright, words)],
        [Run(dark, "═" * 40)],
        [Run(WHITE, name.upper())],
        [Run(GREY, blurb[0])],
        [Run(GREY, blurb[1])],
        [Run(GREY, blurb[2])],
    ]
    lines = [top(dark), framed(dark)]
    for r in range(7):
        face = digit[r] if r < 6 else []
        lines.append(framed(dark, pad(face, 8, "right") + [Run(GREY, " " * 6)] + text[r],
                            indent=3))
    lines += [
        framed(dark),
        divider(dark),
        framed(dark, [
            Run(GREY, "Answer with "), Run(LIGHT_RED, "A"), Run(GREY, ", "), Run(YELLOW, "B"),
            Run(GREY, ", "), Run(LIGHT_BLUE, "C"), Run(GREY, " or "), Run(LIGHT_GREEN, "D"),
            Run(DARK_GREY, "  ■  "), Run(LIGHT_MAGENTA, "Q"), Run(GREY, " for the menu"),
            Run(DARK_GREY, "  ■  "), Run(WHITE, "10"), Run(GREY, " points a right answer")],
            "centre"),
        bottom(dark),
        [],
        pad([Run(bright, "Get ready, the first question is on its way"),
             Run(bright, " . . .", blink=True)], WIDTH, "centre"),
    ]
    return lines


def help_heading():
    f = GREEN
    lines = [top(f), framed(f)]
    lines += [framed(f, row, "centre") for row in big("HELP", [WHITE, LIGHT_GREEN, LIGHT_GREEN,
                                                               GREEN, GREEN, GREEN], GREEN)]
    lines += [
        framed(f),
        framed(f, [Run(WHITE, "How to play "), Run(YELLOW, "QUILLORY")], "centre"),
        framed(f),
        bottom(f),
    ]
    return lines


# The help text as sections of lines. In a line, plain strings are grey and
# (colour, text) pairs are highlighted.
HELP_INTRO = [
    [(WHITE, "QUILLORY"), " is a multiple-choice trivia game. Every question comes with four"],
    ["answers to choose from, and exactly one of them is right."],
]
HELP_PAGE1 = [
    ("THE CATEGORIES", [
        ["Pick a category at the main menu by its number:"],
        *[["  ", (bright, key), f"  {name:<26}", (DARK_GREY, about)]
          for key, bright, _, name, about in CATEGORIES],
        ["The questions of a category then come one at a time until none are left."],
    ]),
    ("ANSWERING", [
        ["Read the question, type the letter of your answer, ", (LIGHT_RED, "A"), ", ",
         (YELLOW, "B"), ", ", (LIGHT_BLUE, "C"), " or ", (LIGHT_GREEN, "D"), ","],
        ["and press ", (WHITE, "ENTER"), ". Upper or lower case makes no difference."],
        ["You are told at once whether you were right; after a wrong answer"],
        ["you see the right one, so you learn something either way."],
        [],
        ["Type ", (LIGHT_MAGENTA, "Q"), " instead of a letter to leave the category for the"
         " main menu."],
    ]),
]
HELP_PAGE2 = [
    ("SCORING", [
        ["Every right answer earns ", (WHITE, "10 points"), "; a wrong answer costs you nothing."],
        ["Your score grows across all the categories you play in one call, and"],
        ["the points you have earned stay with you when you leave a category."],
    ]),
    ("THE TOP TEN", [
        ["Choose ", (LIGHT_MAGENTA, "Q"), " at the main menu when you are done. Your total for"
         " the call"],
        ["then goes to the ", (WHITE, "Top-Ten list"), " of the best players, and you may look at"],
        ["the list before you return to the BBS. Only your best score is kept."],
    ]),
    ("TIME LIMITS", [
        ["Each question waits ", (WHITE, "160 seconds"), " for your answer; after that it counts as"],
        ["wrong. Leave the keyboard alone for more than ", (WHITE, "five minutes"), " and the door"],
        ["returns you to the BBS, as it does when your time on the BBS runs out."],
    ]),
]


def text_runs(parts):
    return [Run(GREY, p) if isinstance(p, str) else Run(p[0], p[1]) for p in parts]


def help_page(f, title, closing, closing_fg, sections, intro=()):
    lines = [top(f, title, YELLOW), framed(f)]
    if intro:
        lines += [framed(f, text_runs(parts), indent=2) for parts in intro] + [framed(f)]
    for head, body in sections:
        lines.append(framed(f, [Run(LIGHT_RED, "■ "), Run(YELLOW, head)], indent=2))
        lines += [framed(f, text_runs(parts), indent=4) for parts in body]
        lines.append(framed(f))
    return lines + [bottom(f, closing, closing_fg)]


def help_text():
    f = LIGHT_BLUE
    page1 = help_page(f, "HOW TO PLAY QUILLORY", "more on the next page", DARK_GREY,
                      HELP_PAGE1, HELP_INTRO)
    page2 = help_page(f, "SCORING AND THE TOP TEN", "Good luck!", LIGHT_GREEN, HELP_PAGE2)
    # Page one is exactly the viewer's page of 21 lines, so page two starts on
    # a fresh screen with its own frame.
    assert len(page1) == 21, len(page1)
    return page1 + page2


def quit_screen():
    f = MAGENTA
    lines = [top(f), framed(f)]
    lines += [framed(f, row, "centre") for row in big("THANKS!", [WHITE, LIGHT_MAGENTA,
                                                                 LIGHT_MAGENTA, LIGHT_MAGENTA,
                                                                 MAGENTA, MAGENTA], BLUE)]
    lines += [
        framed(f),
        framed(f, [Run(WHITE, "Thanks for playing "), Run(YELLOW, "QUILLORY"), Run(WHITE, "!")],
               "centre"),
        framed(f, [Run(GREY, "Your score now goes to the "), Run(LIGHT_CYAN, "Top-Ten list"),
                   Run(GREY, ". Come back soon and beat it.")], "centre"),
        framed(f),
        bottom(f),
    ]
    return lines


# name, lines, erase the screen first, most lines allowed
SCREENS = [
    ("open.dat", open_screen, True, 20),
    ("MENU.DAT", menu_screen, True, 18),
    ("1.DAT", lambda: category_screen(0), True, 20),
    ("2.DAT", lambda: category_screen(1), True, 20),
    ("3.DAT", lambda: category_screen(2), True, 20),
    ("H.DAT", help_heading, True, 20),
    # The help text pages, so it must stay free of any erase or cursor move;
    # its full-width lines cover the heading shown before it.
    ("HELP.DAT", help_text, False, 41),
    ("Q.DAT", quit_screen, True, 20),
]


def write_screen(folder, name, lines, clear, limit):
    assert len(lines) <= limit, f"{name}: {len(lines)} lines, at most {limit}"
    text = []
    for i, runs in enumerate(lines):
        assert runs_width(runs) <= WIDTH, f"{name} line {i + 1}: {runs_width(runs)} columns"
        text.append((CLEAR if clear and i == 0 else "") + render(runs))
    data = "".join(line + "\r\n" for line in text).encode("cp437")
    (folder / name).write_bytes(data)
    return len(lines)


def main():
    folder = Path(__file__).resolve().parent.parent / "data"
    folder.mkdir(exist_ok=True)
    for name, build, clear, limit in SCREENS:
        count = write_screen(folder, name, build(), clear, limit)
        print(f"{name}: {count} lines")


if __name__ == "__main__":
    main()
