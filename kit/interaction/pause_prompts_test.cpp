#include "kit/interaction/pause_prompts.h"

#include <gtest/gtest.h>

#include "kit/display/print_at.h"
#include "kit/platform/keyboard.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::Count;
using testing::KitTest;
const std::string E = "\x1b";

class PausePromptTest : public KitTest {
 protected:
  PausePromptTest() {
    PrintAt(kit, "old text", {.row = 23, .col = 1});
    PrintAt(kit, "output so far", {.row = 10, .col = 1});
    f.line.TakeSent();
  }
  // What was sent from the prompt on, as the caller's screen shows it.
  std::string Sent() { return f.line.Sent(); }
};

TEST_F(PausePromptTest, AnsiCallerSeesThePromptOnRow23AndTheScreenAsBeforeAfterTheKey) {
  f.line.Type("x", 1);
  f.keyboard.PressScan(scan::kUp);  // the sysop keys stay in force
  PressEnter(kit);

  // Centred on row 23 in light red, ENTER white and blinking.
  EXPECT_NE(Sent().find(E + "[23;26f" + E + "[1;31;40m Press <"), std::string::npos);
  EXPECT_NE(Sent().find(E + "[1;37;40m" + E + "[5;37;40mENTER"), std::string::npos);
  EXPECT_EQ(kit.input.inputResult, "x");
  EXPECT_EQ(Count(Sent(), "\r\n"), 0);  // the caller's screen does not scroll
  EXPECT_FALSE(kit.input.suppressNewline);
  EXPECT_EQ(kit.call.sysopTimeAdjust, -5);

  LocalScreen caller = CallerScreen(Sent());
  EXPECT_EQ(caller.RowText(23), std::string(80, ' '));
  EXPECT_EQ(f.screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(f.screen.RowText(10).substr(0, 13), "output so far");
  // The next output continues where the output was.
  EXPECT_EQ(kit.display.curRow, 10);
  EXPECT_EQ(kit.display.curCol, 14);
  f.line.TakeSent();
  PrintAt(kit, "!");
  EXPECT_EQ(f.line.Sent().substr(0, 8), E + "[10;14f");
}

TEST_F(PausePromptTest, OnRow23TheScreenMovesUpFirst) {
  PrintAt(kit, "last row", {.row = 23, .col = 1});
  f.line.TakeSent();
  f.line.Type("\r");
  PressEnter(kit);
  EXPECT_EQ(Sent().substr(0, 2), "\r\n");
  EXPECT_EQ(f.screen.RowText(22).substr(0, 8), "last row");  // moved up one row
  EXPECT_EQ(f.screen.RowText(23), std::string(80, ' '));
  EXPECT_EQ(kit.input.inputResult, "");
  EXPECT_EQ(kit.display.curRow, 23);
  EXPECT_EQ(kit.display.curCol, 1);
}

TEST_F(PausePromptTest, ContinueOrExitLeavesTheKeyAsTyped) {
  f.line.Type("e");
  PressEnterOrExit(kit);
  EXPECT_EQ(kit.input.inputResult, "e");
  EXPECT_NE(Sent().find(E + "[23;19f" + E + "[1;31;40m Press <"), std::string::npos);
  EXPECT_NE(Sent().find(E + "[5;37;40mE" + E + "[0m"), std::string::npos);
}

TEST_F(PausePromptTest, CallerWithoutAnsiGetsThePlainTextOnALineOfItsOwnThatStays) {
  kit.call.ansiDetected = false;
  struct Case {
    void (*prompt)(Kit&);
    std::string text;
  } cases[] = {
      {PressEnter, std::string(27, ' ') + " Press <ENTER> to Continue \r\n"},
      {PressEnterOrExit, std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    f.line.TakeSent();
    f.line.Type("x");
    k.prompt(kit);
    size_t at = Sent().find(k.text);
    ASSERT_NE(at, std::string::npos);
    // After the key nothing more reaches the caller: the prompt stays.
    EXPECT_EQ(Sent().find_first_not_of("\r\n", at + k.text.size()), std::string::npos);
    EXPECT_EQ(Sent().find("f"), std::string::npos);  // no cursor positioning
  }
}

}  // namespace
}  // namespace vantrel
