#include "game/markup_warnings.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(MarkupWarnings, ColorOnPurposePasses) {
  const char* kLines[] = {
      "`Correct!` Au comes from aurum, the Latin word for gold.",
      "^Sorry!^ The answer was A) Au.",
      "Press *^Q^ to quit",
      "Select ^A^, {B{, ~C~, `D` or |Q| to Quit: ",
      "%*{Blinking brown}{ and (~nested ^red^ words~)",
      "10 ~ 5, 50% off, a*b and one | alone",
      "Plain text without any code character",
  };
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    for (const MarkupWarning& w : MarkupWarnings(line)) ADD_FAILURE() << w.message;
  }
}

TEST(MarkupWarnings, TextTheMarkupChangesIsNamedWithTheWayToKeepIt) {
  const struct {
    const char* line;
    size_t column;
    const char* message;  // the whole message, or its start when `prefix`
    bool prefix;
  } kCases[] = {
      {"TYPE A.TXT | SORT | MORE", 12,
       "markup: \"| SORT |\" is shown as \" SORT \" in light magenta, without its \"|\"; the "
       "markup has no escape: a \"|\" shows as typed only when no other follows it on the line "
       "and no * or % stands right before it, so keep to one \"|\" a line (or use character "
       "179, a line-drawing bar that looks alike)",
       false},
      {"TYPE A.TXT|SORT|MORE", 11, "markup: \"|SORT|\" is shown as \"SORT\" in light magenta",
       true},
      {"x^2^ + y", 2, "markup: \"^2^\" is shown as \"2\" in light red, without its \"^\"", true},
      {"Use *~ this ~ one", 5, "markup: \"*~ this ~\" is shown as \" this \" in blue", true},
      {"Type {{ here", 6, "markup: the two \"{\" at columns 6 and 7 are not shown", true},
      {"An empty pair: ``", 16, "markup: the two \"`\" at columns 16 and 17 are not shown", true},
      {"C) 50%~ off", 0,
       "markup: a caller with colour reads \"C) 50%~ off\" but one without colour \"C) 50 off\"; "
       "a * or % right before a code character is taken as its prefix: put a blank between them",
       false},
      {"*~A~ and lone ~ here", 0,
       "markup: a caller with colour reads \"A and lone ~ here\" but one without colour \"A and "
       "lone  here\"; a lone \"~\" after a pair with a * or % prefix is dropped too; the markup "
       "has no escape",
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<MarkupWarning> warnings = MarkupWarnings(c.line);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].column, c.column);
    if (c.prefix)
      EXPECT_EQ(warnings[0].message.rfind(c.message, 0), 0u) << warnings[0].message;
    else
      EXPECT_EQ(warnings[0].message, c.message);
  }
}

TEST(MarkupWarnings, PairsAreFoundAsTheMarkupFindsThem) {
  // The outer pair is coloured first; the scan then meets the inner one, whose
  // blank edges give it away. A pair crossing another's end closes on the
  // first twin still standing.
  std::vector<MarkupWarning> nested = MarkupWarnings("~a ^ b ^ c~");
  ASSERT_EQ(nested.size(), 1u);
  EXPECT_EQ(nested[0].message.rfind("markup: \"^ b ^\" is shown as \" b \" in light red", 0), 0u)
      << nested[0].message;

  std::vector<MarkupWarning> crossed = MarkupWarnings("x ~a ^ b~ c^");
  ASSERT_EQ(crossed.size(), 1u);
  EXPECT_EQ(crossed[0].message.rfind("markup: \"^ b~ c^\" is shown as \" b c\" in light red", 0),
            0u)
      << crossed[0].message;

  // Two of them on one line: each is reported.
  EXPECT_EQ(MarkupWarnings("a | b | c and d ~ e ~ f").size(), 2u);
}

}  // namespace
}  // namespace quillory
