#include "kit/interaction/sysop_keys.h"

#include <gtest/gtest.h>

#include "kit/display/print_at.h"
#include "kit/interaction/get_input.h"
#include "kit/platform/keyboard.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::Count;
using testing::ExpectDoorEnd;
using testing::KitTest;
using testing::StartedNow;

const std::string E = "\x1b";

uint16_t Scan(unsigned char code) {
  return static_cast<uint16_t>(code << 8);
}

class SysopKeysTest : public KitTest {
 protected:
  SysopKeysTest() { kit.call.dropFileType = DropFileType::kDoorSys; }
  std::string Row(int row) const { return f.screen.RowText(row); }
};

TEST_F(SysopKeysTest, TimeAndLevelKeysShowOnTheStatusLineAtOnce) {
  for (int n = 0; n < 3; ++n) SysopKey(kit, Scan(scan::kUp));
  EXPECT_EQ(kit.call.sysopTimeAdjust, -15);
  EXPECT_EQ(Row(25).substr(70, 3), " 75");  // 60 minutes plus 15
  SysopKey(kit, Scan(scan::kDown));
  EXPECT_EQ(Row(25).substr(70, 3), " 70");

  SysopKey(kit, Scan(scan::kLeft));  // no floor under level 0
  EXPECT_EQ(kit.call.securityLevel, -1);
  EXPECT_EQ(Row(25).substr(14, 9), "Sec(0)=-1");
  SysopKey(kit, Scan(scan::kRight));
  SysopKey(kit, Scan(scan::kRight));
  EXPECT_EQ(kit.call.securityLevel, 1);
  EXPECT_EQ(Row(25).substr(14, 9), "Sec(0)=1 ");
}

TEST_F(SysopKeysTest, FlagKeysFlipAndShowTheLegend) {
  struct Case {
    unsigned char key;
    bool CallState::*flag;
    int col;  // the flag's bracket on row 25
  } cases[] = {
      {scan::kF3, &CallState::printerOn, 12},
      {scan::kF4, &CallState::pageBell, 24},
      {scan::kF7, &CallState::callerAlarm, 47},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.col);
    SysopKey(kit, Scan(k.key));
    EXPECT_TRUE(kit.call.*k.flag);
    EXPECT_TRUE(kit.status.helpLineShown);
    EXPECT_EQ(f.screen.At(25, k.col).ch, 'Y');
    SysopKey(kit, Scan(k.key));  // again: the legend stays, with N
    EXPECT_FALSE(kit.call.*k.flag);
    EXPECT_TRUE(kit.status.helpLineShown);
    EXPECT_EQ(f.screen.At(25, k.col).ch, 'N');
  }
  SysopKey(kit, Scan(scan::kHome));  // Home hides the legend
  EXPECT_FALSE(kit.status.helpLineShown);
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");
  SysopKey(kit, Scan(scan::kHome));
  EXPECT_TRUE(kit.status.helpLineShown);
}

TEST_F(SysopKeysTest, F9TwiceBlanksTheLocalScreenThenDrawsTheStatusRows) {
  PrintAt(kit, "before", {.row = 5, .col = 1});
  SysopKey(kit, Scan(scan::kF9));
  EXPECT_FALSE(kit.call.screenDisplay);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  f.line.TakeSent();
  PrintAt(kit, "while off", {.row = 6, .col = 1});
  EXPECT_NE(f.line.Sent().find("while off"), std::string::npos);  // the caller still gets it
  EXPECT_EQ(Row(6), std::string(80, ' '));

  SysopKey(kit, Scan(scan::kF9));
  EXPECT_TRUE(kit.call.screenDisplay);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(f.screen.At(24, 40).attr, 0x70);
  EXPECT_EQ(f.screen.WindowBottom(), 23);
}

TEST_F(SysopKeysTest, EscOutsideAChatDoesNothing) {
  kit.input.inputResult = "half";
  EXPECT_EQ(SysopKey(kit, 27), SysopOutcome::kNone);
  EXPECT_EQ(kit.input.inputResult, "half");
  kit.input.chatActive = true;
  EXPECT_EQ(SysopKey(kit, 27), SysopOutcome::kEndChat);
}

TEST_F(SysopKeysTest, AltXAndAltNChangeTheFlagOnPcboardCallsOnly) {
  kit.call.sysopFlag = " ";
  SysopKey(kit, Scan(scan::kAltX));  // DOOR.SYS: no change, the status line redrawn
  EXPECT_EQ(kit.call.sysopFlag, " ");
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");

  kit.call.dropFileType = DropFileType::kPcboardSys;
  struct Step {
    unsigned char key;
    const char* flag;
  } steps[] = {{scan::kAltX, "X"}, {scan::kAltX, " "}, {scan::kAltN, "N"}, {scan::kAltX, "X"}};
  for (const Step& s : steps) {
    SysopKey(kit, Scan(s.key));
    EXPECT_EQ(kit.call.sysopFlag, s.flag);
    EXPECT_EQ(f.screen.At(24, 74).ch, s.flag[0]);
  }
}

TEST_F(SysopKeysTest, F8GivesTheCallerTheFarewellAndEndsTheDoor) {
  kit.call.bbsName = "Test BBS";
  kit.call.dropFileType = DropFileType::kChainTxt;  // nothing to write back
  ExpectDoorEnd(kit, [&] { SysopKey(kit, Scan(scan::kF8)); });
  EXPECT_NE(f.line.Sent().find("Thank you for using "), std::string::npos);
  EXPECT_EQ(f.screen.RowText(20).find("Aborting"), std::string::npos);  // not through the trap
  EXPECT_FALSE(f.line.IsOpen());
}

// A chat from a menu prompt: the caller has typed "2"; the sysop presses F10
// one second later and ESC after `minutes`; both sides talk meanwhile.
class ChatTest : public SysopKeysTest {
 protected:
  void Chat(int minutes) {
    f.line.Type("2");
    f.keyboard.PressScan(scan::kF10, 1);
    for (int s = 60; s < minutes * 60; s += 60) {
      f.line.Type("hello sysop\r", s);
      f.keyboard.TypeText("Zz\r", s + 1);
    }
    f.keyboard.PressScan(scan::kF10, 90);  // F10 inside the chat does nothing
    f.keyboard.Press("\x1b", minutes * 60);
    f.line.Type("\r", minutes * 60 + 5);   // the key for "Press <ENTER> to Continue"
    f.line.Type("\r", minutes * 60 + 10);  // the answer's Enter
    GetInput(kit, {.maxLen = 1, .timeoutSeconds = 160, .prompt = "Select: ", .row = 19, .col = 4});
  }
};

TEST_F(ChatTest, SevenMinutesAreGivenBackAndTheInterruptedInputGoesOn) {
  Chat(7);  // 14:05:00 to 14:12
  const std::string& sent = f.line.Sent();
  EXPECT_EQ(Count(sent, E + "[1;1f" + E + "[1;37;40mSysop CHAT active at 14:05"), 1);
  EXPECT_NE(sent.find(E + "[3;1f" + E + "[1;32;40mh"),
            std::string::npos);  // the chat starts on row 3
  EXPECT_EQ(Count(sent, "Sysop CHAT ended at 14:12"), 1);
  EXPECT_NE(sent.find("[1;32;40mZ"), std::string::npos);  // the sysop's side, in light green
  EXPECT_EQ(kit.call.sysopTimeAdjust, -7);
  EXPECT_FALSE(kit.input.chatActive);
  // The menu screen is back with the half-typed answer, which Enter confirms.
  EXPECT_EQ(kit.input.inputResult, "2");
  EXPECT_EQ(CallerScreen(sent).RowText(19).substr(0, 12), "   Select: 2");
}

TEST_F(ChatTest, AChatOverMidnightGivesItsMinutesBack) {
  f.clock.SetTimeOfDay(23, 58, 0);
  StartedNow(f);
  Chat(5);  // 23:58 to 00:03
  EXPECT_NE(f.line.Sent().find("Sysop CHAT ended at 00:03"), std::string::npos);
  EXPECT_EQ(kit.call.sysopTimeAdjust, -5);
}

TEST_F(ChatTest, AChatAcrossAClockStepGivesBackItsRealMinutes) {
  // The clock is set an hour back two minutes into a five-minute chat (the
  // end of daylight saving, or the sysop setting it): the chat gives back
  // five minutes, and the times shown are the clock's.
  f.clock.StepWallAt(120, -3600);
  Chat(5);  // 14:05 to 13:10 by the clock
  EXPECT_NE(f.line.Sent().find("Sysop CHAT ended at 13:10"), std::string::npos);
  EXPECT_EQ(kit.call.sysopTimeAdjust, -5);
}

TEST_F(SysopKeysTest, TheShellKeepsTheCallAndRestoresTheScreen) {
  PrintAt(kit, "caller's screen", {.row = 4, .col = 1});
  f.line.Type("x");
  f.keyboard.PressScan(scan::kF5);
  f.line.Type("\r", 1);  // "Press <ENTER> to Continue"
  f.line.Type("\r", 2);
  GetInput(kit, {.maxLen = 1, .timeoutSeconds = 160, .prompt = "Select: ", .row = 19, .col = 4});
  EXPECT_EQ(f.system.shells, 1);
  const std::string& sent = f.line.Sent();
  EXPECT_NE(sent.find("Sysop has exited to DOS ..."), std::string::npos);
  EXPECT_NE(sent.find("I'm back. Thanks for waiting!"), std::string::npos);
  EXPECT_EQ(kit.input.inputResult, "x");
  LocalScreen caller = CallerScreen(sent);
  EXPECT_EQ(caller.RowText(4).substr(0, 15), "caller's screen");
  EXPECT_EQ(caller.RowText(19).substr(0, 12), "   Select: x");
}

}  // namespace
}  // namespace vantrel
