#include "kit/dropfiles/gtuser.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::string kLine = "a JOHN DOE X 19200,2400 ANSI 01/01/94 60 45 13:55";

// The fields share one line, so the shared number and long-line checks are
// made below on the fields themselves.
const TextFormat kFormat = {"gtuser.bbs",           ReadGtUser, nullptr, 45, {kLine}, 0, 0, {},
                            kErrIllegalFunctionCall};

MaybeFailure Read(const std::string& line, CallState* call, WallTime now = TestContext().now) {
  TempDir dir;
  dir.Write("gtuser.bbs", line + "\r\n");
  call->dropFilePath = dir.Path("GTUSER.BBS");
  return ReadGtUser(*call, DropContext{now});
}

TEST(GtUser, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(GtUser, ReadsFields) {
  CallState c;
  c.comPort = 3;  // from the configuration file
  c.nodeNumber = 4;
  ASSERT_FALSE(Read(kLine, &c));
  EXPECT_EQ(c.securityLevel, 26);
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.lastName, "DOE");
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.lockedBaud, "19200");
  EXPECT_EQ(c.connectBaud, "2400");
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.lastCallDate, "01/01/94");
  EXPECT_EQ(c.logonTime, "13:55");
  EXPECT_EQ(c.logonMinute, 13 * 60 + 55);
  EXPECT_EQ(c.minutesLeftAtStart, 35);  // the smaller limit less 10 minutes since logon
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.comPort, 3);
  EXPECT_EQ(c.nodeNumber, 4);
}

TEST(GtUser, PrivilegeLevels) {
  const struct {
    char privilege;
    Num level;
  } kCases[] = {{'z', 1},  {'a', 26}, {'Z', 27}, {'A', 52},   {'9', 53},
                {'0', 62}, {'#', 63}, {'~', 63}, {'\x80', 63}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.privilege);
    EXPECT_EQ(GtUserLevel(c.privilege), c.level);
  }
}

TEST(GtUser, Fields) {
  const struct {
    const char* name;
    std::string line;
    std::function<void(const CallState&)> check;
  } kCases[] = {
      {"a bare speed", "A JOHN DOE X 2400 ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) {
         EXPECT_EQ(c.connectBaud, "2400");
         EXPECT_EQ(c.lockedBaud, "");
         EXPECT_EQ(c.securityLevel, 52);
       }},
      {"LOCAL in the speed", "a JOHN DOE X 19200,LOCAL ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) {
         EXPECT_EQ(c.connectBaud, "LOCAL");
         EXPECT_EQ(c.lockedBaud, "19200");
       }},
      {"LOCAL alone", "a JOHN DOE X LOCAL ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); }},
      {"local in lower case is a speed", "a JOHN DOE X local ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) { EXPECT_EQ(c.connectBaud, "local"); }},
      {"graphics other than ANSI", "a JOHN DOE X 2400 ansi 01/01/94 60 45 13:55",
       [](const CallState& c) { EXPECT_FALSE(c.colorGraphics); }},
      {"a last name of ; is one blank, and no blank in the name",
       "a JOHN ; X 2400 ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) {
         EXPECT_EQ(c.lastName, " ");
         EXPECT_EQ(c.userName, "JOHN");
       }},
      {"a blank right after blank 6 belongs to the date",
       "a JOHN DOE X 2400 ANSI  01/01/94 60 45 13:55",
       [](const CallState& c) {
         EXPECT_EQ(c.lastCallDate, "01/01/94");
         EXPECT_EQ(c.minutesLeftAtStart, 35);
       }},
      {"blanks around the line are removed", "   a JOHN DOE X 2400 ANSI 01/01/94 60 45 13:55  ",
       [](const CallState& c) {
         EXPECT_EQ(c.securityLevel, 26);
         EXPECT_EQ(c.logonTime, "13:55");
       }},
      {"limits of 32768 are kept", "a JOHN DOE X 2400 ANSI 01/01/94 32768 40000 13:55",
       [](const CallState& c) { EXPECT_EQ(c.minutesLeftAtStart, 32758); }},
      {"a very long name",
       "a " + std::string(100000, 'N') + " DOE X 2400 ANSI 01/01/94 60 45 13:55",
       [](const CallState& c) { EXPECT_EQ(c.firstName.size(), 100000u); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CallState call;
    MaybeFailure failed = Read(c.line, &call);
    ASSERT_FALSE(failed) << failed->detail;
    c.check(call);
  }
}

TEST(GtUser, LogonBeforeMidnight) {
  CallState c;
  ASSERT_FALSE(
      Read("a JOHN DOE X 2400 ANSI 01/01/94 60 45 23:50", &c, WallTime{2026, 12, 21, 0, 5, 0, 0}));
  EXPECT_EQ(c.minutesLeftAtStart, 45 - 15);
}

TEST(GtUser, ALogonAheadOfTheDoorsClockCountsAsNow) {
  // A BBS whose clock runs a minute fast, or that keeps a zone hours ahead.
  const struct {
    const char* logon;
    WallTime now;
  } kCases[] = {
      {"10:01", WallTime{2026, 12, 20, 10, 0, 30, 0}},
      {"13:00", WallTime{2026, 12, 20, 10, 0, 0, 0}},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.logon);
    CallState c;
    ASSERT_FALSE(Read(std::string("a JOHN DOE X 2400 ANSI 01/01/94 60 45 ") + k.logon, &c, k.now));
    EXPECT_EQ(c.minutesLeftAtStart, 45);
  }
}

TEST(GtUser, BadLines) {
  const struct {
    const char* name;
    std::string line;
    int code;
  } kCases[] = {
      {"eight blanks", "a JOHN DOE X 2400 ANSI 01/01/94 60 13:55", kErrIllegalFunctionCall},
      {"one word", "a", kErrIllegalFunctionCall},
      {"only blanks", "          ", kErrIllegalFunctionCall},
      {"a limit too large", "a JOHN DOE X 2400 ANSI 01/01/94 99999999999999999999 45 13:55",
       kErrOverflow},
      {"a limit too small to subtract from",
       "a JOHN DOE X 2400 ANSI 01/01/94 -9223372036854775808 45 13:55", kErrOverflow},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CallState call;
    MaybeFailure failed = Read(c.line, &call);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, c.code);
    EXPECT_EQ(failed->location, 45);
  }
}

}  // namespace
}  // namespace vantrel::testing
