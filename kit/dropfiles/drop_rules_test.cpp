#include "kit/dropfiles/drop_rules.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Lines = std::vector<std::string>;

TEST(SplitLines, DosEndOfFileMark) {
  const struct {
    const char* name;
    std::string text;
    Lines ends;   // with the mark ending the text
    Lines shown;  // with the first mark ending the text (display files)
  } kCases[] = {
      {"after the last CR LF", "A\r\nB\r\n\x1a", {"A", "B"}, {"A", "B"}},
      {"followed by line ends", "A\r\n\x1a\r\n\r\n\n", {"A"}, {"A"}},
      {"after LF-only lines", "A\n\x1a", {"A"}, {"A"}},
      {"alone", "\x1a", {}, {}},
      {"with text after it is a line",
       "A\r\n\x1a"
       "B\r\n",
       {"A",
        "\x1a"
        "B"},
       {"A"}},
      {"followed by more lines is a line", "A\r\n\x1a\r\nB\r\n", {"A", "\x1a", "B"}, {"A"}},
      {"two marks are text", "A\r\n\x1a\x1a", {"A", "\x1a\x1a"}, {"A"}},
      {"not at the start of a line", "A\x1a\r\n", {"A\x1a"}, {"A"}},
      {"an empty line before it stays", "A\r\n\r\n\x1a", {"A", ""}, {"A", ""}},
      {"a SAUCE record after it",
       "A\r\nB\x1aSAUCE00Title\r\nmore\r\n",
       {"A", "B\x1aSAUCE00Title", "more"},
       {"A", "B"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitLines(c.text), c.ends);
    EXPECT_EQ(SplitLines(c.text, EndMark::kEndsDisplay), c.shown);
  }
}

// What the writer puts down reads back as its lines, and a Ctrl-Z line that
// would end the text gets a blank: written again it stays the same.
TEST(DropWriter, NoLineIsWrittenAsTheEndOfFileMark) {
  const struct {
    const char* name;
    Lines lines;
    std::string text;
  } kCases[] = {
      {"the last line", {"A", "\x1a"}, "A\r\n\x1a \r\n"},
      {"empty lines after it", {"\x1a", "", "\r"}, "\x1a \r\n\r\n\r\r\n"},
      {"text after it", {"\x1a", "B"}, "\x1a\r\nB\r\n"},
      {"a mark and text after it",
       {"A",
        "\x1a"
        "B"},
       "A\r\n\x1a"
       "B\r\n"},
      {"two lines of marks", {"\x1a", "\x1a"}, "\x1a\r\n\x1a \r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    DropWriter out;
    for (const std::string& line : c.lines) out.Line(line);
    EXPECT_EQ(out.Text(), c.text);
    DropWriter again;
    for (const std::string& line : SplitLines(out.Text())) again.Line(line);
    EXPECT_EQ(again.Text(), c.text);
  }
}

TEST(SplitLines, LineEnds) {
  EXPECT_EQ(SplitLines(""), Lines{});
  EXPECT_EQ(SplitLines("A\r\nB"), (Lines{"A", "B"}));
  EXPECT_EQ(SplitLines("A\r\r\nB\n"), (Lines{"A\r", "B"}));
  EXPECT_EQ(SplitLines("\r\n"), Lines{""});
}

// Numbers as BASIC's VAL reads them: blanks skipped, a fraction rounded
// halves to even, nothing at all 0; past the 64-bit range, no number.
TEST(ParseNumber, ReadsAsValDoes) {
  struct Case {
    const char* text;
    bool ok;
    Num value;
  } cases[] = {
      {"0", true, 0},
      {"17", true, 17},
      {"  +17", true, 17},
      {"-17", true, -17},
      {"1 2 3", true, 123},
      {"38400BPS", true, 38400},
      {"", true, 0},
      {"abc", true, 0},
      {"-", true, 0},
      {"2.5", true, 2},
      {"3.5", true, 4},
      {"-2.5", true, -2},
      {"1e3", true, 1000},
      {"1.5D1", true, 15},
      {"000000000000000000000042", true, 42},
      {"999999999999999999", true, 999999999999999999},
      {"-999999999999999999", true, -999999999999999999},
      {"1234567890123456789", true, 1234567890123456789},
      {"9223372036854775807", false, 0},
      {"99999999999999999999", false, 0},
      {"1e30", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Num v = -1;
    EXPECT_EQ(ParseNumber(c.text, &v), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

TEST(FlagSpelling, EachFilesYesAndNo) {
  const struct {
    const char* name;
    const FlagSpelling& spelling;
    const char* text;
    bool yes;
  } kCases[] = {
      {"Y", kYesNo, "Y", true},
      {"lower-case y is no", kYesNo, "y", false},
      {"Y with blanks is no where lines are stripped before", kYesNo, " Y", false},
      {"N", kYesNo, "N", false},
      {"stripped Y", kYesNoStripped, " Y  ", true},
      {"stripped y", kYesNoStripped, " y ", false},
      {"TRUE", kTrueFalse, "TRUE", true},
      {"true in any case", kTrueFalse, "tRuE", true},
      {"FALSE", kTrueFalse, "FALSE", false},
      {"neither", kTrueFalse, "maybe", false},
      {"PCBoard -1", kPcboardFlag, "-1", true},
      {"PCBoard blank zero", kPcboardFlag, " 0", false},
      {"PCBoard 1 is no", kPcboardFlag, " 1", false},
      {"PCBoard Y is no", kPcboardFlag, "Y ", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlagFromText(c.text, c.spelling), c.yes);
  }
  EXPECT_STREQ(FlagText(true, kYesNo), "Y");
  EXPECT_STREQ(FlagText(false, kYesNoStripped), "N");
  EXPECT_STREQ(FlagText(true, kTrueFalse), "TRUE");
  EXPECT_STREQ(FlagText(false, kTrueFalse), "FALSE");
  EXPECT_STREQ(FlagText(true, kPcboardFlag), "-1");
  EXPECT_STREQ(FlagText(false, kPcboardFlag), " 0");
}

}  // namespace
}  // namespace vantrel
