#include "kit/lifecycle/door_error.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::ErrorBannerShown;
using testing::ExpectDoorEnd;
using testing::FakeKit;
using testing::InTempDir;
using testing::StartedNow;

TEST(ErrorLogLineTest, NumberFieldsDateAndTime) {
  WallTime t{1996, 1, 2, 10, 11, 12, 0};
  struct Case {
    int code, location;
    std::string line;
  } cases[] = {
      {53, 20, "Vantrel: ERROR #  53  in Line 20  ON 01-02-1996 AT 10:11:12\r\n"},
      {62, 0, "Vantrel: ERROR #  62  in Line 0  ON 01-02-1996 AT 10:11:12\r\n"},
      {27, -5, "Vantrel: ERROR #  27  in Line-5  ON 01-02-1996 AT 10:11:12\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_EQ(ErrorLogLine(k.code, k.location, t), k.line);
  }
}

TEST(ErrorNameTest, TableAndUndefinedCodes) {
  struct Case {
    int code;
    const char* name;
  } cases[] = {{1, "NEXT without FOR"}, {53, "File not found"},         {62, "Input Past End"},
               {76, "Path not found"},  {75, "Path/File access error"}, {27, "Undefined error"},
               {0, "Undefined error"},  {8, "Undefined error"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    EXPECT_STREQ(ErrorName(k.code), k.name);
  }
}

class DoorErrorTest : public ::testing::Test {
 protected:
  DoorErrorTest() { StartedNow(f); }
  void Error(int code, int location) {
    ExpectDoorEnd(kit, [&] { KitTrap(kit, Failure{code, location, Notice::kNone, ""}); });
  }

  InTempDir dir;
  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(DoorErrorTest, BannerAndMessageLocallyNothingToTheCaller) {
  int64_t before = f.clock.MonotonicMs();
  Error(53, 20);
  EXPECT_TRUE(ErrorBannerShown(f.screen));
  EXPECT_EQ(f.screen.RowText(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(f.screen.At(20, 20).attr, 0x8C);  // blinking light red
  EXPECT_EQ(f.screen.At(20, 36).attr, 0x0F);  // bright white
  EXPECT_EQ(f.line.Sent(), "");
  EXPECT_FALSE(f.line.IsOpen());
  EXPECT_GE(f.clock.MonotonicMs() - before, 1978);  // 2 seconds without a key
  EXPECT_EQ(dir.Read("VANTREL.ERR"),
            "Vantrel: ERROR #  53  in Line 20  ON 12-20-2026 AT 14:05:01\r\n");
}

TEST_F(DoorErrorTest, AKeyEndsTheWaitEarly) {
  f.keyboard.Press(" ", 0.5);
  int64_t before = f.clock.MonotonicMs();
  Error(62, 0);
  EXPECT_EQ(f.clock.MonotonicMs() - before, 500);
  EXPECT_EQ(f.screen.RowText(20).substr(19, 31), "Input Past End  Aborting.......");
}

TEST_F(DoorErrorTest, TwoErrorsOnTwoDaysAppendTwoLines) {
  dir.Write("VANTREL.ERR", "an older line\r\n");
  Error(27, 0);
  f.clock.Advance(86400);
  Error(53, 30);
  std::string log = dir.Read("VANTREL.ERR");
  EXPECT_EQ(log,
            "an older line\r\n"
            "Vantrel: ERROR #  27  in Line 0  ON 12-20-2026 AT 14:05:01\r\n"
            "Vantrel: ERROR #  53  in Line 30  ON 12-21-2026 AT 14:05:03\r\n");
  EXPECT_EQ(f.screen.RowText(20).substr(19, 15), "File not found ");
}

// The sysop may have no screen to see the banner on, and the log may be out
// of reach: the same line, with the file and why, goes to the system's report.
TEST_F(DoorErrorTest, EveryErrorIsReportedAndSoIsALogThatCannotBeWritten) {
  const std::string line = "Vantrel: ERROR #  53  in Line 0  ON 12-20-2026 AT 14:05:01";
  ExpectDoorEnd(kit, [&] { KitTrap(kit, Failure{53, 0, Notice::kNone, "quest1.dat: gone"}); });
  EXPECT_EQ(f.system.reports, std::vector<std::string>{line + ": KIT: quest1.dat: gone"});
  EXPECT_EQ(dir.Read("VANTREL.ERR"), line + "\r\n");

  f.system.reports.clear();
  ASSERT_EQ(::unlink(dir.Path("VANTREL.ERR").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.Path("VANTREL.ERR").c_str(), 0755), 0);
  Error(62, 7);
  ASSERT_EQ(f.system.reports.size(), 2u);
  const std::string second = "Vantrel: ERROR #  62  in Line 7  ON 12-20-2026 AT 14:05:03";
  EXPECT_EQ(f.system.reports[0], second + ": KIT");
  EXPECT_EQ(f.system.reports[1], second + ": the error log " + dir.Path("VANTREL.ERR") +
                                     " cannot be written: Is a directory");
}

// The report names the part of the door that failed; the error log's line,
// whose format BBS tools read, stays the same for every module.
TEST_F(DoorErrorTest, ATrapNamesItsModuleInTheReportAndNotInTheLog) {
  struct Case {
    Module module;
    std::string detail, reported;  // after the log's line and ": "
  } cases[] = {
      {Module::kGetSys, "/bbs/DOOR.SYS: No such file or directory",
       "GETSYS: /bbs/DOOR.SYS: No such file or directory"},
      {Module::kPutSys, "/bbs/DOOR.SYS: Disk full", "PUTSYS: /bbs/DOOR.SYS: Disk full"},
      {Module::kBulletin, "QUILLOR.LCK: busy", "BULLETIN: QUILLOR.LCK: busy"},
      {Module::kGame, "quest1.dat", "GAME: quest1.dat"},
      {Module::kKit, "", "KIT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.reported);
    ::unlink(dir.Path("VANTREL.ERR").c_str());  // each case reads a log of its own line
    f.system.reports.clear();
    ExpectDoorEnd(kit, [&] { Trap(kit, k.module, Failure{53, 40, Notice::kNone, k.detail}); });
    std::string log = dir.Read("VANTREL.ERR");
    ASSERT_EQ(log.rfind("Vantrel: ERROR #  53  in Line 40  ON ", 0), 0u) << log;
    EXPECT_EQ(log.find(ModuleName(k.module)), std::string::npos) << log;
    EXPECT_EQ(f.system.reports,
              std::vector<std::string>{log.substr(0, log.size() - 2) + ": " + k.reported});
  }
}

}  // namespace
}  // namespace vantrel
