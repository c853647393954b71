#include "kit/dropfiles/callinfo.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kCallInfo = {
    "JOHN DOE", "3",        "RENO, NV",     "110",      "60",          "COLOR", "SECRET",
    "17",       "12",       "X10",          "13:53:22", "1,2",         "3",     "2048",
    "100",      "77",       "217-555-1212", "07/14/93", "N",           "Z",     "07/13/93",
    "42",       "23",       "L24",          "5",        "12",          "L27",   "NORMAL",
    "COM1",     "01/02/70", "38400",        "L32",      "V.42BIS/MNP", "L34",   "3",
    "L36"};

const TextFormat kFormat = {"callinfo.bbs",   ReadCallInfo, WriteCallInfo, 20, kCallInfo, 22, 3,
                            {1, 2, 5, 28, 29}};

TEST(CallInfo, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(CallInfo, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kCallInfo, &c));
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.connectBaud, "9600");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.minutesUsed, 12);
  EXPECT_EQ(c.logonTime, "13:53");
  EXPECT_EQ(c.logonMinute, 13 * 60 + 53);
  EXPECT_EQ(c.lastCallDate, "07-14-93");
  EXPECT_EQ(c.timesOn, 42);
  EXPECT_EQ(c.comPort, 1);
  EXPECT_EQ(c.lockedBaud, "38400");
  EXPECT_TRUE(c.errorCorrected);
  EXPECT_EQ(c.nodeNumber, 3);
  EXPECT_TRUE(c.screenDisplay);
}

// The speed and the port the reader takes.
std::function<void(const CallState&)> SpeedAndPort(const char* baud, Num port) {
  return [=](const CallState& c) {
    EXPECT_EQ(c.connectBaud, baud);
    EXPECT_EQ(c.comPort, port);
  };
}

TEST(CallInfo, SpeedAndLine) {
  // Line 2 as written back in each.
  CheckConversions(
      kFormat,
      {
          {"code 3 is 9600", {}, SpeedAndPort("9600", 1), {{2, "3"}}},
          {"code 0 is 2400", {{2, "0"}}, SpeedAndPort("2400", 1), {{2, "0"}}},
          {"code 5 is local", {{2, "5"}}, SpeedAndPort("LOCAL", 1), {{2, "5"}}},
          {"an unknown code stays as read", {{2, "7"}}, SpeedAndPort("7", 1), {{2, "7"}}},
          {"a speed written as such stays as read",
           {{2, "14400"}},
           SpeedAndPort("14400", 1),
           {{2, "14400"}}},
          {"no port line is local", {{2, "0"}, {29, ""}}, SpeedAndPort("LOCAL", 0), {{2, "5"}}},
          {"COM2: with a colon", {{29, "COM2:"}}, SpeedAndPort("9600", 2), {{2, "3"}}},
          {"COM4", {{29, "COM4"}}, SpeedAndPort("9600", 4), {{2, "3"}}},
          {"a port in lower case is local", {{29, "com1"}}, SpeedAndPort("LOCAL", 0), {{2, "5"}}},
          {"COM5 is local", {{29, "COM5"}}, SpeedAndPort("LOCAL", 0), {{2, "5"}}},
          {"line 28 local in any case", {{28, "local"}}, SpeedAndPort("LOCAL", 1), {{2, "5"}}},
          {"a speed text made local keeps its text",
           {{2, "14400"}, {28, "LOCAL"}},
           SpeedAndPort("LOCAL", 1),
           {{2, "14400"}}},
      },
      36);
}

TEST(CallInfo, Conversions) {
  CheckConversions(
      kFormat,
      {
          {"graphics other than COLOR give no colour",
           {{6, "color"}},
           [](const CallState& c) { EXPECT_FALSE(c.colorGraphics); }},
          {"no MNP, no error correction",
           {{33, "V.32"}},
           [](const CallState& c) { EXPECT_FALSE(c.errorCorrected); }},
          {"node line empty", {{35, ""}}, [](const CallState& c) { EXPECT_EQ(c.nodeNumber, 1); }},
          {"node 0", {{35, "0"}}, [](const CallState& c) { EXPECT_EQ(c.nodeNumber, 1); }},
          {"node below 0", {{35, "-4"}}, [](const CallState& c) { EXPECT_EQ(c.nodeNumber, 1); }},
          {"node 32768 kept",
           {{35, "32768"}},
           [](const CallState& c) { EXPECT_EQ(c.nodeNumber, 32768); }},
          {"a short date",
           {{18, "7/4"}},
           [](const CallState& c) { EXPECT_EQ(c.lastCallDate, "7-4"); }},
          {"a long date is cut at 8",
           {{18, "07/14/1993"}},
           [](const CallState& c) { EXPECT_EQ(c.lastCallDate, "07-14-19"); }},
          {"a short logon time",
           {{11, "9"}},
           [](const CallState& c) {
             EXPECT_EQ(c.logonTime, "9");
             EXPECT_EQ(c.logonMinute, 9 * 60 + 9);
           }},
      });
  CallState call;
  MaybeFailure failed = ReadLines(kFormat, Edited(kCallInfo, {{35, "1e99"}}), &call);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrOverflow);
}

TEST(CallInfo, WrittenBack) {
  std::vector<std::string> out = WrittenLines(kFormat, kCallInfo, [](CallState& c) {
    AsStartUpWould(c);
    c.minutesLeft = 50;
    c.minutesUsed = 22;
  });
  EXPECT_EQ(out[5 - 1], "50");
  EXPECT_EQ(out[9 - 1], "22");
  EXPECT_EQ(out[18 - 1], "07/14/93");

  // Lines 31 to 36 missing: written empty, but the node as 1.
  std::vector<std::string> shortFile(kCallInfo.begin(), kCallInfo.begin() + 30);
  out = WrittenLines(kFormat, shortFile);
  ASSERT_EQ(out.size(), 36u);
  EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 30), shortFile);
  EXPECT_EQ(std::vector<std::string>(out.begin() + 30, out.end()),
            (std::vector<std::string>{"", "", "", "", "1", ""}));
}

}  // namespace
}  // namespace vantrel::testing
