#include "kit/interaction/get_input.h"

#include <gtest/gtest.h>

#include "kit/platform/keyboard.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::Count;
using testing::ExpectDoorEnd;
using testing::FakeKit;
using testing::KitTest;
using testing::StartedNow;

class GetInputTest : public KitTest {
 protected:
  // GetInput in white on black; the result.
  std::string Input(int maxLen, int32_t timeout, bool autoEnter, bool echo, int row = 5,
                    int col = 1, std::string prompt = "") {
    GetInput(kit, {.maxLen = maxLen,
                   .timeoutSeconds = timeout,
                   .autoEnter = autoEnter,
                   .prompt = prompt,
                   .row = row,
                   .col = col,
                   .echo = echo});
    return kit.input.inputResult;
  }
  int32_t Now() { return ClockSeconds(kit); }
};

TEST_F(GetInputTest, MenuPromptTakesOneCharacterBeepsOnTheSecondAndEndsWithOneLineEnd) {
  f.line.Type("23\b2\r");
  EXPECT_EQ(Input(1, 160, 0, 1, 19, 4, "Select: "), "2");

  const std::string sent = f.line.Sent();
  EXPECT_EQ(Count(sent, "\a"), 1);     // the refused "3"
  EXPECT_EQ(Count(sent, "\b \b"), 1);  // the backspace
  EXPECT_EQ(Count(sent, "\r\n"), 1);   // the Enter
  EXPECT_EQ(sent.substr(sent.size() - 2), "\r\n");
  std::string want = "   Select: 2" + std::string(68, ' ');
  EXPECT_EQ(f.screen.RowText(19), want);
  EXPECT_EQ(CallerScreen(sent).RowText(19), want);
  EXPECT_EQ(kit.display.curRow, 20);
  EXPECT_EQ(kit.display.curCol, 1);
}

TEST_F(GetInputTest, EnterAloneGivesEmptyTextAndStillOneLineEnd) {
  f.line.Type("\r");
  EXPECT_EQ(Input(1, 160, 0, 1), "");
  EXPECT_EQ(Count(f.line.Sent(), "\r\n"), 1);
}

TEST_F(GetInputTest, PausePromptStyleReturnsAtOnceShowingNothing) {
  kit.input.suppressNewline = true;
  f.line.Type("x");
  EXPECT_EQ(Input(1, 0, 1, 0, 0, 0), "x");
  EXPECT_EQ(f.line.Sent().find('x'), std::string::npos);
  EXPECT_EQ(Count(f.line.Sent(), "\r\n"), 0);
  EXPECT_FALSE(kit.input.suppressNewline);

  kit.input.suppressNewline = true;
  f.line.Type("\r");
  EXPECT_EQ(Input(1, 0, 1, 0, 0, 0), "");
  EXPECT_EQ(Count(f.line.Sent(), "\r\n"), 0);
}

TEST_F(GetInputTest, AutoEnterEndsAtMaxLenAndLeavesTheRestWaiting) {
  f.line.Type("abcd");
  EXPECT_EQ(Input(3, 0, 1, 1), "abc");
  EXPECT_EQ(Count(f.line.Sent(), "\r\n"), 1);
  EXPECT_EQ(f.line.Read(), 'd');
}

TEST_F(GetInputTest, ControlCharactersAndBytesAbove127FromTheCallerAreIgnored) {
  f.line.Type(std::string("\0a\tb\n\x1b", 6) + "c\x80\xff\r");
  f.keyboard.Press("\x1b");  // the sysop's ESC outside a chat does nothing either
  EXPECT_EQ(Input(0, 0, 1, 1), "abc");
  EXPECT_EQ(f.screen.RowText(5).substr(0, 4), "abc ");
}

TEST_F(GetInputTest, TheCallersDelIsABackspace) {
  f.line.Type(
      "ab\x7f\x7f\x7f"
      "c\r");
  EXPECT_EQ(Input(0, 0, 1, 1), "c");
  EXPECT_EQ(Count(f.line.Sent(), "\b \b"), 2);
  EXPECT_EQ(f.screen.RowText(5).substr(0, 3), "c  ");
}

TEST_F(GetInputTest, TheCallersCursorAndFunctionKeysLeaveTheAnswerAlone) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> arrivals;  // bytes, seconds from the start
    std::string result;
  } cases[] = {
      {"Up before the answer", {{"\x1b[Ab\r", 0}}, "b"},
      {"the answer, then Left and Right", {{"b\x1b[D\x1b[C\r", 0}}, "b"},
      {"F1 (SS3) and F5 (CSI ~)", {{"\x1bOP\x1b[15~b\r", 0}}, "b"},
      {"Home and End", {{"\x1b[H\x1b[1~\x1b[4~\x1b[Kb\r", 0}}, "b"},
      {"Up split across reads", {{"\x1b", 0}, {"[", 0.2}, {"A", 0.4}, {"b\r", 0.5}}, "b"},
      {"a lone ESC, then [ typed later", {{"\x1b", 0}, {"[\r", 1}}, "["},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [bytes, at] : c.arrivals) f.line.Type(bytes, at);
    f.line.TakeSent();
    EXPECT_EQ(Input(1, 160, 0, 1, 19, 4, "Answer: "), c.result);
    EXPECT_EQ(Count(f.line.Sent(), "\a"), 0);  // nothing refused: no stray byte took the field
    EXPECT_FALSE(kit.input.escapes.Pending());
  }
}

TEST_F(GetInputTest, MaxLenZeroWithoutAutoEnterRefusesEveryCharacter) {
  f.line.Type("abc\r");
  EXPECT_EQ(Input(0, 0, 0, 1), "");
  EXPECT_EQ(Count(f.line.Sent(), "\a"), 3);
  EXPECT_EQ(f.screen.RowText(5), std::string(80, ' '));
}

TEST_F(GetInputTest, BothSourcesTypeIntoOneLine) {
  f.line.Type("a");
  f.keyboard.Press("b");
  f.keyboard.Press("c", 1);
  f.keyboard.Press("\r", 2);
  EXPECT_EQ(Input(0, 0, 1, 1), "abc");
  EXPECT_EQ(CallerScreen(f.line.Sent()).RowText(5).substr(0, 4), "abc ");
}

TEST_F(GetInputTest, TypedMarkupCharactersAreShownAsTyped) {
  f.line.Type("~x~ ^y^\r");
  EXPECT_EQ(Input(0, 0, 1, 1), "~x~ ^y^");
  EXPECT_EQ(f.screen.RowText(5).substr(0, 8), "~x~ ^y^ ");
  EXPECT_EQ(CallerScreen(f.line.Sent()).RowText(5).substr(0, 8), "~x~ ^y^ ");
}

TEST_F(GetInputTest, TimeOutGivesMinusOneAfterTheSameSecondsAnyTimeOfDay) {
  struct Case {
    const char* name;
    int h, m, s;
    int32_t timeout;
  } cases[] = {
      {"afternoon", 14, 5, 0, 10},
      {"negative counts as its absolute value", 14, 5, 0, -10},
      {"over midnight", 23, 59, 55, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    f.clock.SetTimeOfDay(k.h, k.m, k.s);
    StartedNow(f);
    f.line.TakeSent();
    int32_t start = Now();
    f.line.Type("ab", 1);
    f.line.Type("c", 9);  // typing does not postpone the time-out
    EXPECT_EQ(Input(5, k.timeout, 0, 1), "-1");
    int32_t elapsed = (Now() - start + 86400) % 86400;
    EXPECT_EQ(elapsed, 11);
    EXPECT_EQ(Count(f.line.Sent(), "\r\n"), 0);
  }
}

TEST_F(GetInputTest, ATimeOutThatFallsDueWhileAnEchoIsSentEndsThePromptAsTheSendEnds) {
  StartedNow(f);
  int32_t start = Now();
  f.line.Type("a", 9);
  f.line.SlowSends(9, 3);  // the echo of "a" takes until 12 s
  EXPECT_EQ(Input(5, 10, 0, 1), "-1");
  EXPECT_EQ((Now() - start + 86400) % 86400, 12);
}

// Chat-style input from column 1 of row 5: 70 a's, a blank and 8 b's put the
// cursor on column 80.
const std::string kFirstRow = std::string(70, 'a') + " " + std::string(8, 'b');

TEST_F(GetInputTest, WordWrapMovesTheWordBeingTypedToTheNextRow) {
  f.line.Type(kFirstRow + "cd\r");
  EXPECT_EQ(Input(0, 0, 1, 1), kFirstRow + "cd");
  std::string row5 = std::string(70, 'a') + std::string(10, ' ');
  std::string row6 = "bbbbbbbbcd" + std::string(70, ' ');
  EXPECT_EQ(f.screen.RowText(5), row5);
  EXPECT_EQ(f.screen.RowText(6), row6);
  LocalScreen caller = CallerScreen(f.line.Sent());
  EXPECT_EQ(caller.RowText(5), row5);
  EXPECT_EQ(caller.RowText(6), row6);
  EXPECT_EQ(kit.display.curRow, 7);
}

TEST_F(GetInputTest, AWrappedWordWithMarkupCharactersKeepsItsColumns) {
  // The word carried to the next row holds "*~" and "%|": the echo goes on
  // right behind it.
  std::string word = "b*~b%|bb";
  f.line.Type(std::string(70, 'a') + " " + word + "cd\r");
  EXPECT_EQ(Input(0, 0, 1, 1), std::string(70, 'a') + " " + word + "cd");
  std::string row6 = word + "cd" + std::string(70, ' ');
  EXPECT_EQ(f.screen.RowText(6), row6);
  EXPECT_EQ(CallerScreen(f.line.Sent()).RowText(6), row6);
}

TEST_F(GetInputTest, TextWithoutABlankStaysOnColumn80) {
  std::string text(85, 'x');
  f.line.Type(text + "\r");
  EXPECT_EQ(Input(0, 0, 1, 1), text);
  EXPECT_EQ(f.screen.RowText(5), std::string(80, 'x'));
  EXPECT_EQ(f.screen.RowText(6), std::string(80, ' '));
}

TEST_F(GetInputTest, BackspaceOverAWrapBringsThePreviousRowBack) {
  // Prompt "> " (the echo starts in column 3): 68 a's, a blank, 8 b's wrap
  // once; a blank and 70 c's wrap again.
  const std::string a68 = std::string(68, 'a') + " ";
  const std::string typed = a68 + "bbbbbbbb" + " " + std::string(70, 'c');
  struct Case {
    const char* name;
    int backspaces;
    int row, col;  // where the next character lands
    std::string result;
  } cases[] = {
      {"second row back, cursor at its length plus 1", 70, 6, 10, a68 + "bbbbbbbb Z"},
      {"the next backspace deletes the blank", 71, 6, 9, a68 + "bbbbbbbbZ"},
      {"first row back, cursor behind the prompt's column", 79, 5, 72, a68 + "Z"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit g;
    StartedNow(g);
    g.line.Type(typed + std::string(k.backspaces, '\b') + "Z\r");
    GetInput(g.kit, {.autoEnter = true, .prompt = "> ", .row = 5, .col = 1});
    EXPECT_EQ(g.kit.input.inputResult, k.result);
    EXPECT_EQ(g.screen.At(k.row, k.col).ch, 'Z');
    EXPECT_EQ(CallerScreen(g.line.Sent()).At(k.row, k.col).ch, 'Z');
  }
}

TEST_F(GetInputTest, TheTwentyFirstWrapEndsTheInputWithNothingLost) {
  std::string typed;
  while (typed.size() < 2400) typed += "abcd ";
  f.line.Type(typed);
  std::string result = Input(0, 0, 1, 1, 1, 1);
  ASSERT_GT(result.size(), 20u * 70u);
  EXPECT_EQ(result, typed.substr(0, result.size()));
  EXPECT_EQ(f.line.Read(), typed[result.size()]);  // the rest is still waiting
}

TEST_F(GetInputTest, StatusRowsAreRefreshedAtTheHalfMinute) {
  f.clock.SetTimeOfDay(14, 5, 31);
  StartedNow(f);
  f.line.Type("\r", 2);
  Input(1, 0, 0, 1);
  EXPECT_EQ(f.screen.RowText(25), std::string(80, ' '));

  f.clock.SetTimeOfDay(14, 5, 50);
  f.line.Type("\r", 15);
  Input(1, 0, 0, 1);
  EXPECT_EQ(f.screen.RowText(25).substr(74, 5), "14:06");
  EXPECT_EQ(f.line.Sent().find("14:06"), std::string::npos);
}

TEST_F(GetInputTest, AHangUpEndsTheCall) {
  kit.call.bbsName = "Test BBS";
  f.line.HangUp(5);
  ExpectDoorEnd(kit, [&] { Input(1, 160, 0, 1); });
  EXPECT_NE(f.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
}

TEST_F(GetInputTest, AStopRequestEndsEvenALocalCall) {
  kit.call.localMode = true;
  f.system.stop = true;
  ExpectDoorEnd(kit, [&] { Input(1, 160, 0, 1); });
  EXPECT_NE(f.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
}

TEST(KeyCodeTest, FirstByteLowSecondByteHigh) {
  EXPECT_EQ(KeyCode("A"), 65);
  EXPECT_EQ(KeyCode(std::string(1, '\0') + static_cast<char>(scan::kUp)), 0x4800);
  EXPECT_EQ(KeyCode(std::string(1, '\0') + static_cast<char>(scan::kF10)), 0x4400);
  EXPECT_EQ(KeyCode(""), 0);
  EXPECT_EQ(KeyCode("\xff"), 255);
}

}  // namespace
}  // namespace vantrel
