#include "kit/dropfiles/door_sys.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kDoorSys = {
    "COM1:",
    "14400",
    "8",
    "2",
    "38400",
    "Y",
    "N",
    "Y",
    "N",
    "JOHN DOE",
    "SPRINGFIELD",
    "217 555-1212",
    "217 555-3434",
    "SECRET",
    "110",
    "42",
    "03-14-88",
    "3600",
    "60",
    "GR",
    "23",
    "N",
    "1,2,3",
    "1",
    "12-31-99",
    "17",
    "Z",
    "5",
    "12",
    "100",
    "2048",
    "01-02-70",
    "C:\\BBS\\MAIN",
    "C:\\BBS\\GEN",
    "SYSOP SAM",
    "JD",
    "02:00",
    "Y",
    "N",
    "Y",
    "7",
    "0",
    "03-13-88",
    "13:55",
    "13:00",
    "99",
    "1",
    "512",
    "1024",
    "REGULAR CALLER",
    "3",
    "4",
};

const TextFormat kFormat = {"door.sys", ReadDoorSys,    WriteDoorSys,     30,  kDoorSys, 16,
                            11,         {1, 2, 10, 19}, kErrInputPastEnd, {17}};

TEST(DoorSys, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(DoorSys, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kDoorSys, &c));
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.connectBaud, "14400");
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.nodeNumber, 2);
  EXPECT_EQ(c.lockedBaud, "38400");
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_FALSE(c.printerOn);
  EXPECT_TRUE(c.pageBell);
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_TRUE(c.errorCorrected);
  EXPECT_EQ(c.logonTime, "13:55");
  EXPECT_EQ(c.logonMinute, 13 * 60 + 55);
  EXPECT_EQ(c.messagesLeft, 4);
}

TEST(DoorSys, Conversions) {
  CheckConversions(kFormat, {
                                {"COM0: is a local call whatever the speed",
                                 {{1, "COM0:"}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.comPort, 0);
                                   EXPECT_EQ(c.connectBaud, "LOCAL");
                                   EXPECT_EQ(c.baudText, "14400");
                                 }},
                                {"COM2: at 14400 is remote",
                                 {{1, "COM2:"}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.comPort, 2);
                                   EXPECT_EQ(c.connectBaud, "14400");
                                 }},
                                {"a port without the colon names the port (WWIV)",
                                 {{1, "COM2"}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.comPort, 2);
                                   EXPECT_EQ(c.connectBaud, "14400");
                                 }},
                                {"a port in lower case is local",
                                 {{1, "com1:"}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); }},
                                {"COM5: is local",
                                 {{1, "COM5:"}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); }},
                                {"a lower-case y is no",
                                 {{6, "y"}},
                                 [](const CallState& c) { EXPECT_FALSE(c.screenDisplay); }},
                                {"graphics other than GR give no colour",
                                 {{20, "gr"}},
                                 [](const CallState& c) { EXPECT_FALSE(c.colorGraphics); }},
                                {"slashes in the last call date become dashes",
                                 {{17, "12/31/93"}},
                                 [](const CallState& c) { EXPECT_EQ(c.lastCallDate, "12-31-93"); }},
                                {"a short date does not read past its end",
                                 {{17, "1"}},
                                 [](const CallState& c) { EXPECT_EQ(c.lastCallDate, "1--1"); }},
                                {"no logon time takes the current time",
                                 {{44, ""}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.logonTime, "14:05");
                                   EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
                                 }},
                                {"error correction is 1 for Y",
                                 {{38, "N"}},
                                 [](const CallState& c) { EXPECT_FALSE(c.errorCorrected); }},
                                {"blanks around values are removed",
                                 {{2, "  2400  "}, {10, " JANE ROE "}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.connectBaud, "2400");
                                   EXPECT_EQ(c.userName, "JANE ROE");
                                 }},
                                {"a number with a fraction rounds halves to even",
                                 {{15, "20.5"}, {16, "21.5"}},
                                 [](const CallState& c) {
                                   EXPECT_EQ(c.securityLevel, 20);
                                   EXPECT_EQ(c.timesOn, 22);
                                 }},
                            });
}

TEST(DoorSys, PortTexts) {
  const struct {
    const char* text;
    Num port;  // 0: a local call
  } kCases[] = {
      {"COM1:", 1}, {"COM4:", 4}, {"COM1", 1},   {"COM4", 4}, {" COM3 ", 3},
      {"COM0:", 0}, {"COM0", 0},  {"LOCAL", 0},  {"COM5", 0}, {"COM5:", 0},
      {"com1", 0},  {"COM10", 0}, {"COM1::", 0}, {"COM", 0},  {"", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    std::vector<std::string> lines = Edited(kDoorSys, {{1, c.text}});
    CallState call;
    ASSERT_FALSE(ReadLines(kFormat, lines, &call));
    EXPECT_EQ(call.comPort, c.port);
    EXPECT_EQ(call.connectBaud, c.port ? "14400" : "LOCAL");
    // Line 1 goes back as the BBS wrote it, blanks aside.
    EXPECT_EQ(WrittenLines(kFormat, lines)[0], Trim(c.text));
  }
}

TEST(DoorSys, WrittenBack) {
  std::vector<std::string> out =
      WrittenLines(kFormat, Edited(kDoorSys, {{17, "12/31/93"}}), [](CallState& c) {
        AsStartUpWould(c);
        c.minutesLeft = 50;  // 10 minutes in the door
        c.screenDisplay = false;
      });
  ASSERT_EQ(out.size(), 52u);
  EXPECT_EQ(out[17 - 1], "12-31-93");
  EXPECT_EQ(out[19 - 1], "50");
  EXPECT_EQ(out[6 - 1], "N");
}

TEST(DoorSys, SecondsLeftAreWrittenFromTheMinutesLeftWhereTheBbsWroteANumber) {
  const struct {
    const char* name;
    std::string line18;
    Num minutesLeft;
    std::string written;
  } kCases[] = {
      {"58 minutes after two of play", "3600", 58, "3480"},
      {"none left", "3600", 0, "0"},
      {"a BBS that writes 0 there", "0", 58, "3480"},
      {"a signed number", "+3600", 58, "3480"},
      {"an empty line stays empty", "", 58, ""},
      {"text stays as it was", "N/A", 58, "N/A"},
      {"a number with more after it stays as it was", "3600 secs", 58, "3600 secs"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    std::vector<std::string> out =
        WrittenLines(kFormat, Edited(kDoorSys, {{18, k.line18}}), [&](CallState& c) {
          AsStartUpWould(c);
          c.minutesLeft = k.minutesLeft;
        });
    ASSERT_EQ(out.size(), 52u);
    EXPECT_EQ(out[18 - 1], k.written);
    EXPECT_EQ(out[19 - 1], NumText(k.minutesLeft));
  }
}

TEST(DoorSys, WrittenLineCount) {
  std::vector<std::string> shortFile(kDoorSys.begin(), kDoorSys.begin() + 31);
  const struct {
    const char* name;
    std::vector<std::string> lines;
    size_t count;
  } kCases[] = {
      {"full file", kDoorSys, 52},
      {"31 lines give 32, the last empty", shortFile, 32},
      {"no main directory", Edited(kDoorSys, {{33, ""}}), 32},
      {"no alias", Edited(kDoorSys, {{36, ""}}), 35},
      {"no event time", Edited(kDoorSys, {{37, ""}}), 36},
      {"a gap stops the optional lines", Edited(kDoorSys, {{34, ""}, {35, ""}}), 33},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> out = WrittenLines(kFormat, c.lines);
    EXPECT_EQ(out.size(), c.count);
    if (out.size() == 32) {
      EXPECT_EQ(out[31], c.lines.size() >= 32 ? c.lines[31] : "");
    }
  }
}

// USERINFO.DAT beside a DOOR.SYS.
class UserInfo : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("door.sys", Joined(kDoorSys));
    dir_.Write("userinfo.dat", Joined(userInfo_));
    call_.dropFilePath = dir_.Path("USERINFO.DAT");
  }
  TempDir dir_;
  std::vector<std::string> userInfo_ = {
      "MARY MAJOR", "LOCAL", "X", "Y", "Y",  " 09:30:15", "7", "45", "",        "",
      "",           "",      "",  "",  "MM", "",          "",  "",   "01-05-94"};
  CallState call_;
};

TEST_F(UserInfo, OverridesDoorSys) {
  ASSERT_FALSE(ReadUserInfoCall(call_, TestContext()));
  EXPECT_EQ(call_.dropFilePath, dir_.Path("USERINFO.DAT"));
  EXPECT_EQ(call_.comPort, 1);  // from DOOR.SYS
  EXPECT_EQ(call_.userName, "MARY MAJOR");
  EXPECT_EQ(call_.connectBaud, "LOCAL");
  EXPECT_EQ(call_.ngAnsiText, "Y");
  EXPECT_TRUE(call_.errorCorrected);
  EXPECT_EQ(call_.logonTime, "09:30");
  EXPECT_EQ(call_.logonMinute, 9 * 60 + 30);
  EXPECT_EQ(call_.minutesLeftAtStart, 45);
  EXPECT_EQ(call_.callerAlias, "MM");
  EXPECT_EQ(call_.lastScanDate, "01-05-94");
}

TEST_F(UserInfo, WritesTheDoorSysBesideIt) {
  ASSERT_FALSE(ReadUserInfoCall(call_, TestContext()));
  AsStartUpWould(call_);
  ASSERT_FALSE(WriteUserInfoCall(call_, TestContext()));
  EXPECT_EQ(dir_.Read("userinfo.dat"), Joined(userInfo_));
  std::vector<std::string> door = SplitLines(dir_.Read("door.sys"));
  ASSERT_EQ(door.size(), 52u);
  EXPECT_EQ(door[10 - 1], "MARY MAJOR");
  EXPECT_EQ(door[19 - 1], "45");
  EXPECT_EQ(door[36 - 1], "MM");
  EXPECT_FALSE(dir_.Has("DOOR.SYS"));  // the lower-case file on disk was replaced
}

TEST_F(UserInfo, MissingFiles) {
  std::filesystem::remove(dir_.Path("userinfo.dat"));
  MaybeFailure failed = ReadUserInfoCall(call_, TestContext());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrFileNotFound);
  EXPECT_EQ(failed->location, 75);

  std::filesystem::remove(dir_.Path("door.sys"));
  failed = ReadUserInfoCall(call_, TestContext());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->location, 30);
}

TEST_F(UserInfo, ShortFiles) {
  const struct {
    size_t lines;
    int code;  // 0: reads
  } kCases[] = {
      {0, kErrInputPastEnd}, {1, kErrInputPastEnd}, {7, kErrInputPastEnd}, {8, 0}, {15, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines);
    dir_.Write("userinfo.dat", Joined({userInfo_.begin(), userInfo_.begin() + c.lines}));
    CallState call;
    call.dropFilePath = call_.dropFilePath;
    MaybeFailure failed = ReadUserInfoCall(call, TestContext());
    EXPECT_EQ(failed ? failed->code : 0, c.code);
    if (failed) {
      EXPECT_EQ(failed->location, 75);
    }
  }
}

TEST_F(UserInfo, OverflowingMinutes) {
  dir_.Write("userinfo.dat", Joined(Edited(userInfo_, {{8, "1e30"}})));
  MaybeFailure failed = ReadUserInfoCall(call_, TestContext());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrOverflow);
  EXPECT_EQ(failed->location, 75);
}

TEST(DoorSysBeside, ReplacesTheLastTwelveCharacters) {
  EXPECT_EQ(DoorSysBeside("C:\\BBS\\USERINFO.DAT"), "C:\\BBS\\DOOR.SYS");
  EXPECT_EQ(DoorSysBeside("/bbs/node1/USERINFO.DAT"), "/bbs/node1/DOOR.SYS");
  EXPECT_EQ(DoorSysBeside("INFO.DAT"), "DOOR.SYS");
}

}  // namespace
}  // namespace vantrel::testing
