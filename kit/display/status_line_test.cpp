#include "kit/display/status_line.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::FakeKit;
using testing::StartedNow;

// An 80-column row of blanks with texts placed at their columns.
std::string Row(const std::vector<std::pair<int, std::string>>& texts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : texts) row.replace(col - 1, text.size(), text);
  return row;
}

class StatusLineTest : public ::testing::Test {
 protected:
  StatusLineTest() {
    StartedNow(f);  // 14:05, logged on now
    CallState& c = kit.call;
    c.nodeNumber = 3;
    c.connectBaud = "LOCAL";
    c.localMode = true;
    c.errorCorrected = true;
    c.userName = "SysOp";
    c.minutesLeftAtStart = 45;
    c.lastCallDate = "12-24-26";
    c.securityLevel = 10;
    c.timesOn = 7;
    c.uploadCount = 3;
    c.downloadCount = 14;
    c.dropFileType = DropFileType::kDoorSys;
  }
  std::string Row24() const { return f.screen.RowText(24); }
  std::string Row25() const { return f.screen.RowText(25); }

  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(StatusLineTest, LocalCallOnNode3CellByCell) {
  kit.display.curRow = 7;
  kit.display.curCol = 12;
  StatusLine(kit);
  EXPECT_EQ(Row24(),
            Row({{1, "3 (LOCAL) SysOp"}, {33, "QUILLORY 1.1"}, {71, "  0"}, {75, "14:05"}}));
  EXPECT_EQ(Row25(), Row({{1, "G"},
                          {3, "(12-24-26)"},
                          {15, "Sec(0)=10"},
                          {27, "Times On= 7   Up:Dn=3:14"},
                          {60, "HOME=Help"},
                          {71, " 45"},
                          {75, "14:05"}}));
  EXPECT_EQ(f.screen.At(24, 1).attr, 0x4E);  // yellow on red
  EXPECT_EQ(f.screen.At(24, 2).attr, 0x4E);
  for (int col : {3, 40, 74, 80}) EXPECT_EQ(f.screen.At(24, col).attr, 0x70) << col;
  for (int col : {1, 60, 80}) EXPECT_EQ(f.screen.At(25, col).attr, 0x70) << col;
  // Back in the text window, the cursor where the output was.
  EXPECT_EQ(f.screen.WindowBottom(), 23);
  EXPECT_EQ(f.screen.CursorRow(), 7);
  EXPECT_EQ(f.screen.CursorCol(), 12);
  EXPECT_TRUE(f.screen.CursorVisible());
  EXPECT_EQ(f.line.Sent(), "");
}

TEST_F(StatusLineTest, NodeSpeedAndName) {
  struct Case {
    const char* name;
    int node;
    std::string baud;
    bool localMode;
    std::string start;
  } cases[] = {
      {"node 12 with no blank", 12, "2400", false, "12(2400E) SysOp "},
      {"error correction on a remote call", 3, "38400", false, "3 (38400E) SysOp "},
      {"no E on a local call", 3, "LOCAL", true, "3 (LOCAL) SysOp "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kit.call.nodeNumber = k.node;
    kit.call.connectBaud = k.baud;
    kit.call.localMode = k.localMode;
    StatusLine(kit);
    EXPECT_EQ(Row24().substr(0, k.start.size()), k.start);
  }
}

TEST_F(StatusLineTest, MinutesEndInColumn73) {
  // Logged on twelve hours before the door started, which has run eight
  // hours since: 1200 minutes used, 1200 left.
  kit.call.minutesLeftAtStart = 1680;
  kit.call.logonMinute = 2 * 60 + 5;
  f.clock.Advance(8 * 3600);
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(69, 4), "1200");
  EXPECT_EQ(Row25().substr(69, 4), "1200");
  StartedNow(f);  // a door that starts now, with the caller just logged on
  kit.call.minutesLeftAtStart = 45;
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(69, 4), "   0");
  EXPECT_EQ(Row25().substr(69, 4), "  45");
}

TEST_F(StatusLineTest, ALogonAheadOfTheDoorsClockShowsNoMinutesUsed) {
  // A DOOR.SYS log-on of 10:00 read at 09:59 (the BBS's clock a minute fast).
  f.clock.SetTimeOfDay(9, 59, 0);
  StartedNow(f);
  kit.call.logonMinute = 10 * 60;
  kit.call.logonTime = "10:00";
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(69, 4), "   0");
  EXPECT_EQ(Row24().substr(74, 5), "10:00");
  EXPECT_EQ(Row25().substr(69, 4), "  45");
  f.clock.Advance(150);
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(69, 4), "   2");
  EXPECT_EQ(Row25().substr(74, 5), "10:01");
}

TEST_F(StatusLineTest, TimesOnPictures) {
  struct Case {
    Num timesOn;
    std::string shown;  // from column 27
  } cases[] = {
      {7, "Times On= 7   Up:Dn="},        {10, "Times On=10  Up:Dn="},
      {100, "Times On=100  Up:Dn="},      {1234, "Times On=1,234  Up:Dn="},
      {12345, "Times On=12,345  Up:Dn="},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.timesOn);
    kit.call.timesOn = k.timesOn;
    StatusLine(kit);
    EXPECT_EQ(Row25().substr(26, k.shown.size()), k.shown);
  }
}

TEST_F(StatusLineTest, PcboardFlagBlinksInColumn74OnPcboardCallsOnly) {
  kit.call.sysopFlag = "X";
  StatusLine(kit);  // DOOR.SYS
  EXPECT_EQ(f.screen.At(24, 74).ch, ' ');
  EXPECT_EQ(f.screen.At(24, 74).attr, 0x70);
  for (DropFileType type : {DropFileType::kPcboardSys, DropFileType::kUsersSys}) {
    SCOPED_TRACE(static_cast<int>(type));
    kit.call.dropFileType = type;
    StatusLine(kit);
    EXPECT_EQ(f.screen.At(24, 74).ch, 'X');
    EXPECT_EQ(f.screen.At(24, 74).attr, 0xF0);  // black on grey, blinking
    EXPECT_EQ(f.screen.At(24, 75).attr, 0x70);
  }
}

TEST_F(StatusLineTest, ALongTitleFollowsTheNameTwoColumnsOn) {
  kit.call.doorTitle = std::string(66, 'T');  // with " 1.1" 70 characters
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(0, 20), "3 (LOCAL) SysOp  TTT");
  kit.call.doorTitle = "QUILLORY";
  kit.call.userName = std::string(30, 'N');
  StatusLine(kit);
  EXPECT_EQ(Row24().substr(40, 14), "  QUILLORY 1.1");  // the name ends in column 40
}

TEST_F(StatusLineTest, ALongNameIsCutSoThatTheRowHoldsTheTitleAndTheTimes) {
  kit.call.minutesUsed = 0;
  struct Case {
    const char* what;
    Num node;
    const char* baud;
    bool localMode;
    size_t nameLength;
    std::string title;
    size_t shown;  // characters of the name on the row
  } cases[] = {
      // "3 (LOCAL) " puts the name in column 11; the title ends in column 69.
      {"45 characters fit", 3, "LOCAL", true, 45, "QUILLORY", 45},
      {"46 are cut to 45", 3, "LOCAL", true, 46, "QUILLORY", 45},
      {"200 are cut to 45", 3, "LOCAL", true, 200, "QUILLORY", 45},
      {"node 12 at 38400 E: one column less", 12, "38400", false, 200, "QUILLORY", 44},
      {"a title too long anyway leaves the name up to column 69", 3, "LOCAL", true, 200,
       std::string(66, 'T'), 59},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kit.call.nodeNumber = c.node;
    kit.call.connectBaud = c.baud;
    kit.call.localMode = c.localMode;
    kit.call.doorTitle = c.title;
    kit.call.userName = std::string(c.nameLength, 'N');
    StatusLine(kit);
    std::string row = Row24();
    size_t start = row.find('N');
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(row.find_first_not_of('N', start) - start, c.shown);
    if (c.title == "QUILLORY") {
      EXPECT_EQ(row.substr(start + c.shown, 14), "  QUILLORY 1.1");
      EXPECT_EQ(row.substr(69, 10), "   0 14:05");  // columns 70 to 79
    }
    EXPECT_EQ(row.substr(74, 5), "14:05");
  }
}

TEST_F(StatusLineTest, DisplayOffRecomputesButDrawsNothing) {
  kit.call.screenDisplay = false;
  f.clock.Advance(5 * 60);
  StatusLine(kit);
  EXPECT_EQ(kit.call.minutesLeft, 40);
  EXPECT_EQ(Row24(), std::string(80, ' '));
  SysopHelpLine(kit);
  EXPECT_TRUE(kit.status.helpLineShown);
  EXPECT_EQ(Row24(), std::string(80, ' '));
}

TEST_F(StatusLineTest, KeyLegendInTwoWordingsEndingInColumn79) {
  const std::string up = "\x18", down = "\x19", right = "\x1a", left = "\x1b";
  struct Case {
    const char* name;
    DropFileType type;
    int node;
    std::string row24;
  } cases[] = {
      {"DOOR.SYS", DropFileType::kDoorSys, 3,
       "3  " + up + " = Add Time     " + down + " = Subtract Time     " + right +
           " = Add Level     " + left + " = Subtract Level  "},
      {"PCBOARD.SYS, node 12", DropFileType::kPcboardSys, 12,
       "12ALT-N = NEXT   ALT-X = DOS    " + up + " = Time+   " + down + " = Time-   " + right +
           " = Level+   " + left + " = Level- "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    kit.call.dropFileType = k.type;
    kit.call.nodeNumber = k.node;
    kit.status.helpLineShown = false;
    SysopHelpLine(kit);
    EXPECT_TRUE(kit.status.helpLineShown);
    EXPECT_EQ(Row24(), k.row24);
    EXPECT_EQ(Row25(),
              "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat ");
    EXPECT_EQ(f.screen.At(24, 1).attr, 0x4E);
    EXPECT_EQ(f.screen.At(24, 5).attr, 0x70);
  }
  kit.call.printerOn = true;
  kit.call.callerAlarm = true;
  kit.status.helpLineShown = false;
  SysopHelpLine(kit);
  EXPECT_EQ(Row25().substr(0, 48), "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]");
  // Shown again it hides: the status layout comes back.
  SysopHelpLine(kit);
  EXPECT_FALSE(kit.status.helpLineShown);
  EXPECT_EQ(Row25().substr(59, 9), "HOME=Help");
  EXPECT_EQ(f.line.Sent(), "");
}

}  // namespace
}  // namespace vantrel
