#include "kit/platform/local_screen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vantrel {
namespace {

const std::string E = "\x1b";

struct AttrAt {
  int row, col;
  uint8_t attr;
};

struct ScreenCase {
  const char* name;
  std::string bytes;
  std::map<int, std::string> rows;  // window rows not listed must stay blank
  std::vector<AttrAt> attrs;
  int cursorRow, cursorCol;
  int top = 1, bottom = 23;
  int bells = 0;
};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rows outside the window carry a marker before the write; none may change.
std::string Marker(int row) {
  return "outside " + std::to_string(row);
}

void Prepare(LocalScreen& s, int top, int bottom) {
  for (int r = 1; r <= LocalScreen::kRows; ++r) {
    if (r >= top && r <= bottom) continue;
    std::string m = Marker(r);
    for (size_t c = 0; c < m.size(); ++c) s.PutCell(r, static_cast<int>(c) + 1, m[c], 0x70);
  }
  s.SetWindow(top, bottom);
  s.SetCursor(top, 1);
}

bool SameScreen(const LocalScreen& a, const LocalScreen& b) {
  for (int r = 1; r <= LocalScreen::kRows; ++r)
    for (int c = 1; c <= LocalScreen::kCols; ++c)
      if (!(a.At(r, c) == b.At(r, c))) return false;
  return a.CursorRow() == b.CursorRow() && a.CursorCol() == b.CursorCol() && a.Attr() == b.Attr() &&
         a.Bells() == b.Bells();
}

std::string Row80(char ch, int n = 80) {
  return std::string(n, ch);
}

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "L" + std::to_string(i) + (i < to ? "\r\n" : "");
  return s;
}

// clang-format off
const ScreenCase kCases[] = {
    {"plain text", "Hello", {{1, "Hello"}}, {{1, 1, 0x07}}, 1, 6},
    {"LF keeps the column, CR goes to column 1",
     "ab\ncd\r\nef", {{1, "ab"}, {2, "  cd"}, {3, "ef"}}, {}, 3, 3},
    {"a character at column 80 wraps at once",
     Row80('x') + "y", {{1, Row80('x')}, {2, "y"}}, {}, 2, 2},
    {"eighty characters keep the cursor in column 80 until the next one", Row80('x'),
     {{1, Row80('x')}}, {}, 1, 80},
    {"the next character wraps", Row80('x') + "y", {{1, Row80('x')}, {2, "y"}}, {}, 2, 2},
    {"a full row and a line end move down one row", Row80('x') + "\r\ny",
     {{1, Row80('x')}, {2, "y"}}, {}, 2, 2},
    {"line ends scroll inside rows 1-23", Lines(1, 24),
     [] {
       std::map<int, std::string> rows;
       for (int r = 1; r <= 23; ++r) rows[r] = "L" + std::to_string(r + 1);
       return rows;
     }(),
     {}, 23, 4},
    {"a wrap on the bottom row scrolls", E + "[23;1H" + Row80('w') + "z",
     {{22, Row80('w')}, {23, "z"}}, {}, 23, 2},
    {"scrolling leaves rows outside a 3-10 window alone", E + "[10;1HA\r\nB\r\nC",
     {{8, "A"}, {9, "B"}, {10, "C"}}, {}, 10, 2, 3, 10},
    {"2J clears the window and homes the cursor",
     "abc" + E + "[5;5Hdef" + E + "[2JX", {{1, "X"}}, {}, 1, 2},
    {"form feed clears like 2J", "abc\r\ndef\fX", {{1, "X"}}, {}, 1, 2},
    {"2J in a 3-10 window homes to row 3", E + "[5;1Hq" + E + "[2J", {}, {}, 3, 1, 3, 10},
    {"0J erases from the cursor to the window end",
     "abc\r\ndef" + E + "[1;2H" + E + "[J", {{1, "a"}}, {}, 1, 2},
    {"1J erases from the window start to the cursor", "abc\r\ndef" + E + "[2;2H" + E + "[1J",
     {{2, "  f"}}, {}, 2, 2},
    {"SGR 1;33;40 is yellow on black", E + "[1;33;40mA", {{1, "A"}}, {{1, 1, 0x0E}}, 1, 2},
    {"SGR 5 sets the blink bit", E + "[0;5;37;44mA", {{1, "A"}}, {{1, 1, 0x97}}, 1, 2},
    {"SGR 0 and an empty SGR reset to grey on black",
     E + "[1;31mA" + E + "[0mB" + E + "[1;32mC" + E + "[mD",
     {{1, "ABCD"}}, {{1, 1, 0x0C}, {1, 2, 0x07}, {1, 3, 0x0A}, {1, 4, 0x07}}, 1, 5},
    {"ANSI colour order maps to PC order",
     E + "[31mR" + E + "[32mG" + E + "[33mY" + E + "[34mB" +
     E + "[35mM" + E + "[36mC" + E + "[37mW",
     {{1, "RGYBMCW"}},
     {{1, 1, 4}, {1, 2, 2}, {1, 3, 6}, {1, 4, 1}, {1, 5, 5}, {1, 6, 3}, {1, 7, 7}}, 1, 8},
    {"background colours",
     E + "[41ma" + E + "[46mb", {{1, "ab"}}, {{1, 1, 0x47}, {1, 2, 0x37}}, 1, 3},
    {"reverse video swaps and 27 swaps back", E + "[0;7mA" + E + "[31mB" + E + "[27mC",
     {{1, "ABC"}}, {{1, 1, 0x70}, {1, 2, 0x40}, {1, 3, 0x04}}, 1, 4},
    {"22 ends bold, 25 ends blink", E + "[1;5;36mA" + E + "[22mB" + E + "[25mC",
     {{1, "ABC"}}, {{1, 1, 0x8B}, {1, 2, 0x83}, {1, 3, 0x03}}, 1, 4},
    {"cursor position is 1-based with defaults",
     "x" + E + "[HA" + E + "[3;7HB" + E + "[;10fC" + E + "[4HD",
     {{1, "A        C"}, {3, "      B"}, {4, "D"}}, {}, 4, 2},
    {"cursor position is clamped to the text window", E + "[40;100H", {}, {}, 23, 80},
    {"row and column 0 mean 1", "ab" + E + "[0;0HX", {{1, "Xb"}}, {}, 1, 2},
    {"a clamped position on the bottom row writes there without scrolling", E + "[40;100HX",
     {{23, Row80(' ', 79) + "X"}}, {}, 23, 80},
    {"cursor moves with counts",
     E + "[10;10H" + E + "[3A" + E + "[2C" + E + "[B" + E + "[D" + E + "[0C",
     {}, {}, 8, 12},
    {"cursor moves stop at the window edges", E + "[5;5H" + E + "[99A" + E + "[99D", {}, {}, 1, 1},
    {"cursor moves down stop at the window bottom", E + "[99B" + E + "[99C", {}, {}, 23, 80},
    {"huge counts do not overflow", E + "[99999999999999999999C", {}, {}, 1, 80},
    // 2^32 + 1 and + 2: a count that ran past int would wrap to 1 and 2.
    {"a count past 9999 acts as 9999, in a whole write as byte by byte",
     "a" + E + "[4294967297CX" + E + "[4294967298;4294967298HY",
     {{1, "a" + Row80(' ', 78) + "X"}, {23, Row80(' ', 79) + "Y"}}, {}, 23, 80},
    {"save and restore the cursor", E + "[5;5Hab" + E + "[s" + E + "[10;1Hcd" + E + "[uef",
     {{5, "    abef"}, {10, "cd"}}, {}, 5, 9},
    {"K erases to the end of the line", "abcdef" + E + "[1;3H" + E + "[K", {{1, "ab"}}, {}, 1, 3},
    {"0K is K", "abcdef" + E + "[1;3H" + E + "[0K", {{1, "ab"}}, {}, 1, 3},
    {"1K erases from column 1 to the cursor",
     "abcdef" + E + "[1;3H" + E + "[1K", {{1, "   def"}}, {}, 1, 3},
    {"2K erases the whole line", "abcdef" + E + "[1;3H" + E + "[2K", {}, {}, 1, 3},
    {"erasing uses the current colour",
     E + "[44m" + E + "[K", {}, {{1, 1, 0x17}, {1, 80, 0x17}}, 1, 1},
    {"backspace moves left without erasing and stops at column 1",
     "abc\b\bX\b\b\b\bY", {{1, "YXc"}}, {}, 1, 2},
    {"bell rings and draws nothing", "a\ab\a", {{1, "ab"}}, {}, 1, 3, 1, 23, 2},
    {"tab blanks up to the next multiple of 8",
     "abcdefghij" + E + "[1;3H\tc\t", {{1, "ab      c"}}, {}, 1, 17},
    {"tab near the end wraps", E + "[1;75H\tz", {{2, "z"}}, {}, 2, 2},
    {"other control bytes and high bytes are glyphs", "\x01\x18\x1a\x1c\x7f\xdb\xff",
     {{1, "\x01\x18\x1a\x1c\x7f\xdb\xff"}}, {}, 1, 8},
    {"unknown sequences are dropped",
     "a" + E + "[6nb" + E + "[?25lc" + E + "[1;2;3zd" + E + "(Be" + E + "7f" +
     E + "[5 qg" + E + "[38:5:1mh",
     {{1, "abcdefgh"}}, {}, 1, 9},
    {"an overlong sequence is dropped whole", "ab" + E + "[" + [] {
       std::string p;
       for (int i = 0; i < 20; ++i) p += "1;";
       return p;
     }() + "Hx",
     {{1, "abx"}}, {}, 1, 4},
    {"sixteen parameters act, a seventeenth drops the sequence",
     E + "[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;31mA" + E + "[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;32mB",
     {{1, "AB"}}, {{1, 1, 0x04}, {1, 2, 0x04}}, 1, 3},
    {"a marker after a parameter drops the sequence", "ab" + E + "[1?Cc", {{1, "abc"}}, {}, 1, 4},
    {"ESC inside a sequence starts a new one", E + "[3" + E + "[2;2HX", {{2, " X"}}, {}, 2, 3},
    {"a control byte inside a sequence acts at once", "ab" + E + "[\r2CX", {{1, "abX"}}, {}, 1, 4},
    {"CAN cancels a sequence", E + "[5\x18" "A", {{1, "A"}}, {}, 1, 2},
    {"a high byte breaks a sequence off and is drawn",
     E + "[3\xdb" "A", {{1, "\xdb" "A"}}, {}, 1, 3},
    {"wrap can be turned off and on",
     E + "[?7l" + Row80('x') + "yz" + E + "[=7h\r\n" + Row80('q') + "r",
     {{1, Row80('x', 79) + "z"}, {2, Row80('q')}, {3, "r"}}, {}, 3, 2},
};
// clang-format on

TEST(LocalScreen, ConsoleDevice) {
  for (const ScreenCase& c : kCases) {
    SCOPED_TRACE(c.name);
    LocalScreen s;
    Prepare(s, c.top, c.bottom);
    s.Write(c.bytes);

    for (int r = 1; r <= LocalScreen::kRows; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      std::string want;
      if (r < c.top || r > c.bottom)
        want = Marker(r);
      else if (auto it = c.rows.find(r); it != c.rows.end())
        want = TrimRight(it->second);
      EXPECT_EQ(TrimRight(s.RowText(r)), want);
    }
    for (const AttrAt& a : c.attrs)
      EXPECT_EQ(s.At(a.row, a.col).attr, a.attr) << "attribute at " << a.row << "," << a.col;
    EXPECT_EQ(s.CursorRow(), c.cursorRow);
    EXPECT_EQ(s.CursorCol(), c.cursorCol);
    EXPECT_EQ(s.Bells(), c.bells);

    // A serial line splits writes anywhere, sequences included.
    LocalScreen bytewise;
    Prepare(bytewise, c.top, c.bottom);
    for (char b : c.bytes) bytewise.Write(std::string_view(&b, 1));
    EXPECT_TRUE(SameScreen(s, bytewise)) << "fed byte by byte";
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      LocalScreen split;
      Prepare(split, c.top, c.bottom);
      split.Write(std::string_view(c.bytes).substr(0, cut));
      split.Write(std::string_view(c.bytes).substr(cut));
      if (!SameScreen(s, split)) {
        ADD_FAILURE() << "split after byte " << cut;
        break;
      }
    }
  }
}

TEST(LocalScreen, PutTextDrawsEveryByteAsAGlyph) {
  LocalScreen s;
  s.SetWindow(1, 23);
  s.SetColor(kYellow + kBlink, kBlue);
  EXPECT_EQ(s.Attr(), 0x9E);
  s.SetCursor(24, 77);
  s.PutText("\x18\x19\x1a\x1b\r\n\x07\x1b[");
  EXPECT_EQ(s.RowText(24).substr(76), "\x18\x19\x1a\x1b");
  EXPECT_EQ(s.RowText(25).substr(0, 5), "\r\n\x07\x1b[");
  EXPECT_EQ(s.At(24, 77).attr, 0x9E);
  EXPECT_EQ(s.Bells(), 0);
  EXPECT_EQ(s.CursorRow(), 25);
  EXPECT_EQ(s.CursorCol(), 6);
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(TrimRight(s.RowText(r)), "") << "row " << r;
}

TEST(LocalScreen, DirectWrites) {
  LocalScreen s;
  s.SetWindow(1, 23);
  uint64_t v = s.Version();
  s.PutCell(25, 80, 'X', 0x70);
  EXPECT_GT(s.Version(), v);
  EXPECT_EQ(s.At(25, 80), (LocalScreen::Cell{'X', 0x70}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  s.PutCell(26, 1, 'Y', 0x07);  // off the screen: ignored
  s.PutCell(1, 0, 'Y', 0x07);

  s.SetCursor(23, 40);
  s.PutText("tail");
  s.NewLine();  // scrolls the window
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(TrimRight(s.RowText(22)), std::string(39, ' ') + "tail");
  EXPECT_EQ(s.At(25, 80).ch, 'X');

  s.SetColor(kLightGray, kRed);
  v = s.Version();
  s.Clear();
  EXPECT_GT(s.Version(), v);
  EXPECT_EQ(s.At(1, 1), (LocalScreen::Cell{' ', 0x47}));
  EXPECT_EQ(s.At(23, 80), (LocalScreen::Cell{' ', 0x47}));
  EXPECT_EQ(s.At(25, 80).ch, 'X');
  EXPECT_EQ(s.CursorRow(), 1);

  s.SetCursor(0, 99);
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 80);
  s.SetWindow(30, 0);  // nonsense is clamped to a one-row window
  EXPECT_EQ(s.WindowTop(), 25);
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.RowText(0), "");
}

}  // namespace
}  // namespace vantrel
