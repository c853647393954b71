#include "kit/display/markup.h"

#include <gtest/gtest.h>

#include "kit/display/ansi_color.h"
#include "kit/dropfiles/call_state.h"

namespace vantrel {
namespace {

const std::string E = "\x1b";
const std::string R = E + "[0m";

std::string Seq(const char* body) {
  return E + body;
}

CallState Color(bool on) {
  CallState c;
  c.colorGraphics = on;
  return c;
}

TEST(AnsiColor, TableAndDefaults) {
  CallState c = Color(true);
  struct Case {
    int fg, bg;
    const char* want;
  } cases[] = {
      {0, 0, "[0;30;40m"},  {1, 1, "[0;34;44m"},   {4, 2, "[0;31;42m"},  {6, 3, "[0;33;46m"},
      {7, 4, "[0;37;41m"},  {9, 5, "[1;34;45m"},   {14, 6, "[1;33;43m"}, {15, 7, "[1;37;47m"},
      {16, 8, "[1;37;40m"}, {-1, -1, "[1;37;40m"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    EXPECT_EQ(AnsiColorSeq(c, k.fg, k.bg), Seq(k.want));
    EXPECT_EQ(AnsiColorSeq(c, k.fg, k.bg).size(), 10u);
  }
  EXPECT_EQ(AnsiColorSeq(Color(false), 4, 2), Seq("[1;37;40m"));
}

TEST(ConvertMarkup, Table) {
  const std::string W = Seq("[1;37;40m");
  struct Case {
    const char* name;
    std::string text;
    int fg, blink;
    bool raw;
    std::string colored, plain;
  } cases[] = {
      {"plain text", "Hello", 15, 0, false, W + "Hello", "Hello"},
      {"worked example", "Hello ~World~ bye", 15, 0, false,
       W + "Hello " + R + Seq("[1;34;40m") + "World" + R + W + " bye", "Hello World bye"},
      {"pair at the very end", "`Hello`", 15, 0, false, W + R + Seq("[1;32;40m") + "Hello" + R + W,
       "Hello"},
      {"star prefix gives the dark colour", "Press *^Q^ to quit", 15, 0, false,
       W + "Press " + R + Seq("[0;31;40m") + "Q" + R + W + " to quit", "Press Q to quit"},
      {"percent and star are text elsewhere", "50% off a*b", 15, 0, false, W + "50% off a*b",
       "50% off a*b"},
      {"lone code character", "10 ~ 5", 15, 0, false, W + "10 ~ 5", "10 ~ 5"},
      {"nested pairs", "~a ^b^ c~", 15, 0, false,
       // the rest of the outer pair returns to the base colour, not to light blue
       W + R + Seq("[1;34;40m") + "a " + R + Seq("[1;31;40m") + "b" + R + W + " c" + R + W,
       "a b c"},
      {"overlapping pairs", "^a~b^c~", 15, 0, false,
       W + R + Seq("[1;31;40m") + "a" + R + Seq("[1;34;40m") + "b" + R + W + "c" + R + W, "abc"},
      {"prefix right after a closing code", "~a~*^b^", 15, 0, false,
       W + R + Seq("[1;34;40m") + "a" + R + W + R + Seq("[0;31;40m") + "b" + R + W, "ab"},
      {"a closing code opens no pair", "~a~b~", 15, 0, false,
       W + R + Seq("[1;34;40m") + "a" + R + W + "b~", "ab~"},
      {"prefix without twin", "*~x", 15, 0, false, W + "*~x", "x"},
      {"lone twin after a prefixed pair", "*~A~ and lone ~ here", 15, 0, false,
       W + R + Seq("[0;34;40m") + "A" + R + W + " and lone ~ here", "A and lone  here"},
      {"blink, bright base doubles the sequence", "x", 14, 1, false,
       Seq("[1;33;40m") + Seq("[5;33;40m") + "x", "x"},
      {"blink, dark base", "x", 4, 1, false, Seq("[5;31;40m") + "x", "x"},
      {"blinking pair", "%{Y{", 15, 0, false,
       W + R + Seq("[1;33;40m") + Seq("[5;33;40m") + "Y" + R + W, "Y"},
      {"blinking dark pair", "%*^b^", 15, 0, false, W + R + Seq("[5;31;40m") + "b" + R + W, "b"},
      {"star then percent", "*%|m|", 15, 0, false, W + R + Seq("[5;35;40m") + "m" + R + W, "m"},
      {"the prefixed code opens the pair its twin closes", "5*~ ~a~", 15, 0, false,
       W + "5" + R + Seq("[0;34;40m") + " " + R + W + "a~", "5 a"},
      {"raw keeps pairs, plain still loses prefixes", "~x~ *~", 15, 0, true, W + "~x~ *~", "~x~ "},
  };
  CallState c = Color(true);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ConvertedText t = ConvertMarkup(c, k.text, k.fg, 0, k.blink, k.raw);
    EXPECT_EQ(t.colored, k.colored);
    EXPECT_EQ(t.plain, k.plain);
  }
}

TEST(ConvertMarkup, ColorOffMakesEverySequenceWhite) {
  ConvertedText t = ConvertMarkup(Color(false), "a ^b^", 4, 3, 0, false);
  const std::string W = Seq("[1;37;40m");
  EXPECT_EQ(t.colored, W + "a " + R + W + "b" + R + W);
  EXPECT_EQ(t.plain, "a b");

  // Blinking, white turns "5" in place for a dark colour and is doubled for a bright one.
  t = ConvertMarkup(Color(false), "%^b^", 4, 3, 1, false);
  const std::string B = Seq("[5;37;40m");
  EXPECT_EQ(t.colored, B + R + W + B + "b" + R + B);
  EXPECT_EQ(t.plain, "b");
}

TEST(StripPrefixes, RemovesPrefixWithCode) {
  struct Case {
    const char* in;
    const char* out;
    size_t start = 1;
  } cases[] = {
      {"*~a~", "a~"},
      {"%*^b^", "b^"},
      {"*%{c{", "c{"},
      {"a*b%c", "a*b%c"},
      {"**~", "*"},
      // After a removal the scan looks once more at the same place, never back.
      {"%*~*^x", "x"},
      {"*~*~", "*~"},
      {"%**~", "%*"},
      // From a later position on only.
      {"*~a*~b", "*~ab", 3},
      {"*~", "*~", 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    std::string s = k.in;
    StripPrefixes(s, k.start);
    EXPECT_EQ(s, k.out);
  }
}

}  // namespace
}  // namespace vantrel
