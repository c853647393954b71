#include "kit/lifecycle/door_exit.h"

#include <gtest/gtest.h>

#include "kit/display/delay.h"
#include "kit/dropfiles/drop_rules.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::ErrorBannerShown;
using testing::ExpectDoorEnd;
using testing::FakeKit;
using testing::InTempDir;
using testing::StartedNow;

class DoorExitTest : public ::testing::Test {
 protected:
  DoorExitTest() {
    StartedNow(f);
    kit.call.bbsName = "  Test BBS  ";
    kit.display.curRow = 5;
  }
  // Opens the line again after an end released it, for the next case.
  void Reopen() {
    std::string error;
    f.line.Open(1, 0, &error);
    f.line.TakeSent();
    kit.life.ending = false;
    kit.display.curRow = 5;
  }
  InTempDir dir;
  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(DoorExitTest, AnsiFarewellIsCentredInItsColors) {
  // The orderly ends that show the farewell: the game's, the idle limit's,
  // the allowance's and the sysop's.
  for (CallEnd end : {CallEnd{.reason = EndReason::kQuit, .farewell = FarewellMode::kShow},
                      CallEnd{.reason = EndReason::kIdle}, CallEnd{.reason = EndReason::kTimeUp},
                      CallEnd{.reason = EndReason::kSysopEnd}}) {
    SCOPED_TRACE(static_cast<int>(end.reason));
    Reopen();
    ExpectDoorEnd(kit, [&] { EndCall(kit, end); });
    LocalScreen caller = CallerScreen(f.line.Sent());
    EXPECT_EQ(caller.RowText(6).substr(25, 28), "Thank you for using QUILLORY");
    EXPECT_EQ(caller.At(6, 26).attr, 0x0E);  // yellow
    EXPECT_EQ(caller.At(6, 46).attr, 0x0C);  // the title in light red
    EXPECT_EQ(caller.RowText(8).substr(21, 35), "Please wait while Test BBS reloads.");
    EXPECT_EQ(caller.At(8, 22).attr, 0x0B);  // light cyan
    EXPECT_EQ(caller.At(8, 40).attr, 0x0D);  // the BBS name in light magenta
    EXPECT_EQ(f.screen.RowText(6).substr(25, 28), "Thank you for using QUILLORY");
  }
}

TEST_F(DoorExitTest, WithoutAnsiTheFarewellIsIndentedByBlanks) {
  kit.call.ansiDetected = false;
  struct Case {
    const char* bbs;
    int indent;  // (80 - length) / 2, halves to the even neighbour
  } cases[] = {{"Test BBS", 22}, {"My BBS", 24}, {"Hub", 25}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bbs);
    Reopen();
    kit.call.bbsName = k.bbs;
    ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kShow); });
    std::string wait = "Please wait while " + std::string(k.bbs) + " reloads.";
    EXPECT_EQ(f.line.Sent(), "\r\n" + std::string(26, ' ') +
                                 "Thank you for using QUILLORY\r\n\r\n" +
                                 std::string(k.indent, ' ') + wait + " \r\n");
  }
}

TEST_F(DoorExitTest, ATitleTooLongToCentreGetsAnIndentOfOneAndIsNotCut) {
  kit.call.ansiDetected = false;
  kit.call.doorTitle = std::string(70, 'T');
  ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kShow); });
  EXPECT_NE(f.line.Sent().find("\r\n Thank you for using " + std::string(70, 'T') + "\r\n"),
            std::string::npos);
}

TEST_F(DoorExitTest, TheQuitWithoutFarewellEndsSilentlyAndReleasesTheLine) {
  {
    FakeKit g;
    StartedNow(g);
    EXPECT_EQ(ExpectDoorEnd(g.kit, [&] { DoorExit(g.kit, FarewellMode::kSkip); }).reason,
              EndReason::kQuit);
    EXPECT_EQ(g.line.Sent(), "");
    EXPECT_EQ(g.line.Closes(), 1);
    EXPECT_FALSE(g.line.IsOpen());
  }
}

TEST_F(DoorExitTest, ALocalCallFromTheCommandLineReturnsToDosAndWritesNothing) {
  dir.Write("DOOR.SYS", "untouched\r\n");
  kit.life.localSwitch = true;
  kit.call.localMode = true;
  kit.call.dropFileType = DropFileType::kDoorSys;
  kit.call.dropFilePath = dir.Path("DOOR.SYS");
  ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kShow); });
  EXPECT_EQ(dir.Read("DOOR.SYS"), "untouched\r\n");
  EXPECT_EQ(f.line.Sent(), "");
  bool shown = false;
  for (int row = 1; row <= 23; ++row)
    shown |= f.screen.RowText(row).substr(0, 20) == "Returning you to DOS";
  EXPECT_TRUE(shown);
}

TEST_F(DoorExitTest, ACallItsDropFileReportsLocalIsWrittenBackButLeavesTheLineAlone) {
  kit.call.localMode = true;
  kit.call.dropFileType = DropFileType::kDoorSys;
  kit.call.dropFilePath = dir.Path("DOOR.SYS");
  kit.call.minutesLeft = 42;
  ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kShow); });
  EXPECT_NE(f.screen.RowText(6).find("Thank you for using QUILLORY"), std::string::npos);
  std::vector<std::string> lines = SplitLines(dir.Read("DOOR.SYS"));
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[18], "42");
  EXPECT_EQ(f.line.Closes(), 0);
  EXPECT_EQ(f.line.Sent(), "");
}

TEST_F(DoorExitTest, TheWriteBackFollowsTheDropFileType) {
  struct Case {
    const char* name;
    DropFileType type;
    const char* path;  // dropFilePath in the folder
    const char* written;
  } cases[] = {
      {"DOOR.SYS", DropFileType::kDoorSys, "DOOR.SYS", "DOOR.SYS"},
      {"USERINFO.DAT writes the DOOR.SYS beside it", DropFileType::kUserInfoDat, "USERINFO.DAT",
       "DOOR.SYS"},
      {"CHAIN.TXT is not rewritten", DropFileType::kChainTxt, "CHAIN.TXT", nullptr},
      {"GTUSER.BBS is not rewritten", DropFileType::kGtUserBbs, "GTUSER.BBS", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    InTempDir folder;
    folder.Write(k.path, "as the BBS wrote it\r\n");
    FakeKit g;
    StartedNow(g);
    g.kit.call.dropFileType = k.type;
    g.kit.call.dropFilePath = folder.Path(k.path);
    g.kit.call.userName = "Jane Doe";
    g.kit.call.minutesLeft = 17;
    ExpectDoorEnd(g.kit, [&] { DoorExit(g.kit, FarewellMode::kSkip); });
    if (!k.written || std::string(k.written) != k.path) {
      EXPECT_EQ(folder.Read(k.path), "as the BBS wrote it\r\n");
    }
    if (!k.written) continue;
    std::vector<std::string> lines = SplitLines(folder.Read(k.written));
    ASSERT_GE(lines.size(), 19u);
    EXPECT_EQ(lines[9], "Jane Doe");
    EXPECT_EQ(lines[18], "17");
    EXPECT_EQ(g.kit.call.dropFilePath, folder.Path(k.path));
  }
}

TEST_F(DoorExitTest, NoDropFileTypeShowsTheWriteErrorAndStillEnds) {
  kit.call.dropFileType = DropFileType::kLocal;
  int64_t before = f.clock.MonotonicMs();
  ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kSkip); });
  EXPECT_EQ(f.screen.RowText(20).substr(19, 27), "Error writing System File!!");
  EXPECT_TRUE(ErrorBannerShown(f.screen));
  EXPECT_GE(f.clock.MonotonicMs() - before, 3956);  // 4 seconds of 18 ticks
  EXPECT_EQ(f.line.Sent(), "");                     // the caller is not told
  EXPECT_EQ(f.line.Closes(), 1);
}

TEST_F(DoorExitTest, CarrierLostShowsItsNoticeLocallyAndWritesBack) {
  kit.call.bbsName = "Test BBS";
  kit.call.dropFileType = DropFileType::kDoorSys;
  kit.call.dropFilePath = dir.Path("DOOR.SYS");
  f.line.HangUp();
  ExpectDoorEnd(kit, [&] { CarrierLost(kit); });
  EXPECT_EQ(f.screen.RowText(10).substr(19, 25), "Carrier lost ... Loading ");
  EXPECT_EQ(f.screen.RowText(10).substr(44, 8), "Test BBS");
  EXPECT_EQ(f.screen.At(10, 20).attr, 0x0C);
  EXPECT_EQ(f.screen.At(10, 40).attr, 0x0B);
  EXPECT_TRUE(dir.Has("DOOR.SYS"));
  EXPECT_EQ(f.line.Sent().find("Thank you"), std::string::npos);
}

TEST_F(DoorExitTest, AHangUpDuringTheFarewellStillWritesBack) {
  kit.call.dropFileType = DropFileType::kDoorSys;
  kit.call.dropFilePath = dir.Path("DOOR.SYS");
  kit.life.carrierEventArmed = true;
  f.line.HangUp();
  EXPECT_EQ(ExpectDoorEnd(kit, [&] { DoorExit(kit, FarewellMode::kShow); }).reason,
            EndReason::kQuit);
  EXPECT_TRUE(dir.Has("DOOR.SYS"));
  EXPECT_EQ(f.line.Closes(), 1);
}

TEST_F(DoorExitTest, AHangUpDuringADelayEndsTheCallAtOnce) {
  kit.life.carrierEventArmed = true;
  f.line.HangUp(1);
  ExpectDoorEnd(kit, [&] { Delay(kit, 3); });
  EXPECT_EQ(f.clock.MonotonicMs(), 1000);
  EXPECT_NE(f.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
}

TEST_F(DoorExitTest, CarrierLostWithTheDisplayOffIsSilentOnBothScreens) {
  kit.call.screenDisplay = false;
  f.line.HangUp();
  ExpectDoorEnd(kit, [&] { CarrierLost(kit); });
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.screen.RowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(f.line.Sent(), "");
}

}  // namespace
}  // namespace vantrel
