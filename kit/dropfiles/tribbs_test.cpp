#include "kit/dropfiles/tribbs.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kTriBbs = {
    "17",       "JOHN DOE", "SECRET", "110",  "N",     "Y",   "60", "217-555-1212", "RENO, NV",
    "01/02/70", "2",        "1",      "2400", "38400", "L15", "Y",  "THE BOARD",    "SAM SYSOP"};

const TextFormat kFormat = {"tribbs.sys",   ReadTriBbs,       WriteTriBbs, 73, kTriBbs, 11, 9,
                            {2, 7, 12, 13}, kErrInputPastEnd, {13, 14}};

TEST(TriBbs, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(TriBbs, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kTriBbs, &c));
  EXPECT_EQ(c.userRecord, 17);
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_TRUE(c.ansiDetected);
  EXPECT_FALSE(c.colorGraphics);  // ANSI, but not colour
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_EQ(c.nodeNumber, 2);
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.connectBaud, "2400");
  EXPECT_EQ(c.lockedBaud, "38400");
  EXPECT_TRUE(c.errorCorrected);
  EXPECT_EQ(c.systemName, "THE BOARD");
  EXPECT_EQ(c.sysopName, "SAM SYSOP");
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.lastCallDate, "01-01-80");
  EXPECT_EQ(c.logonTime, "14:05");
}

TEST(TriBbs, Conversions) {
  CheckConversions(kFormat,
                   {
                       {"speed 0 is local, and so is the locked speed 0",
                        {{13, "0"}, {14, "0"}},
                        [](const CallState& c) {
                          EXPECT_EQ(c.connectBaud, "LOCAL");
                          EXPECT_EQ(c.lockedBaud, "LOCAL");
                        },
                        {{13, "0"}, {14, "0"}}},
                       {"locked speed 0 copies a remote speed",
                        {{14, "0"}},
                        [](const CallState& c) { EXPECT_EQ(c.lockedBaud, "2400"); },
                        {{14, "2400"}}},
                       {"lines are taken as they stand: 0 with a blank is no local call",
                        {{13, "0 "}},
                        [](const CallState& c) { EXPECT_EQ(c.connectBaud, "0 "); },
                        {{13, "0 "}}},
                       {"a trailing blank stays in the name",
                        {{2, "JOHN DOE "}},
                        [](const CallState& c) { EXPECT_EQ(c.userName, "JOHN DOE "); },
                        {{2, "JOHN DOE "}}},
                       {"a name without a blank gives no first name",
                        {{2, "JOHN"}},
                        [](const CallState& c) { EXPECT_EQ(c.firstName, ""); },
                        {{2, "JOHN"}}},
                       {"flags are stripped before they are compared",
                        {{6, " Y "}, {16, "Y  "}},
                        [](const CallState& c) {
                          EXPECT_TRUE(c.ansiDetected);
                          EXPECT_TRUE(c.errorCorrected);
                        },
                        {{6, "Y"}, {16, "Y"}}},
                       {"a lower-case y is no",
                        {{6, "y"}, {16, "y"}},
                        [](const CallState& c) {
                          EXPECT_FALSE(c.ansiDetected);
                          EXPECT_FALSE(c.errorCorrected);
                        },
                        {{6, "N"}, {16, "N"}}},
                       {"expert mode and sysop name are stripped",
                        {{5, " Y "}, {18, " SAM SYSOP "}},
                        [](const CallState& c) {
                          EXPECT_EQ(c.expertMode, "Y");
                          EXPECT_EQ(c.sysopName, "SAM SYSOP");
                        },
                        {{5, "Y"}, {18, "SAM SYSOP"}}},
                       {"numbers with blanks around them",
                        {{7, "  45 "}, {11, " 32768"}},
                        [](const CallState& c) {
                          EXPECT_EQ(c.minutesLeftAtStart, 45);
                          EXPECT_EQ(c.nodeNumber, 32768);
                        },
                        {{7, "45"}, {11, "32768"}}},
                   },
                   18);
}

TEST(TriBbs, WrittenBack) {
  std::vector<std::string> out = WrittenLines(kFormat, kTriBbs, [](CallState& c) {
    AsStartUpWould(c);
    c.minutesLeft = 51;
  });
  EXPECT_EQ(out[7 - 1], "51");
  // A file that ends after the speed line is written back whole, the
  // lines it lacked empty.
  std::vector<std::string> shortFile = {"17", "JOHN DOE", "", "", "",  "",    "45",
                                        "",   "",         "", "", "1", "2400"};
  out = WrittenLines(kFormat, shortFile);
  EXPECT_EQ(out, (std::vector<std::string>{"17", "JOHN DOE", "", "0", "", "N", "45", "", "", "",
                                           "0", "1", "2400", "", "", "N", "", ""}));
}

}  // namespace
}  // namespace vantrel::testing
