#include "kit/dropfiles/chain_txt.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kChainTxt = {"17",
                                            "JD",
                                            "JOHN DOE",
                                            "",
                                            "33",
                                            "M",
                                            "0",
                                            "03/14/93",
                                            "80",
                                            "25",
                                            "110",
                                            "0",
                                            "0",
                                            "1",
                                            "1",
                                            "3600",
                                            "C:\\WWIV\\GFILES\\",
                                            "C:\\WWIV\\DATA\\",
                                            "SYSOP.LOG",
                                            "14400",
                                            "2",
                                            "THE BOARD",
                                            "SAM SYSOP",
                                            "49980",
                                            "720",
                                            "512",
                                            "5",
                                            "1024",
                                            "12",
                                            "8N1",
                                            "38400",
                                            "1"};

const TextFormat kFormat = {"chain.txt", ReadChainTxt, nullptr, 130,
                            kChainTxt,   21,           3,       {3, 16, 20, 21}};

TEST(ChainTxt, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(ChainTxt, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kChainTxt, &c));
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.lastCallDate, "03/14/93");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_EQ(c.connectBaud, "14400");
  EXPECT_EQ(c.comPort, 2);
  EXPECT_EQ(c.uploadCount, 5);
  EXPECT_EQ(c.downloadCount, 12);
  EXPECT_EQ(c.logonTime, "13:53");
  EXPECT_EQ(c.logonMinute, 13 * 60 + 53);
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.nodeNumber, 1);
}

TEST(ChainTxt, Conversions) {
  CheckConversions(kFormat,
                   {
                       {"3599 seconds are 59 minutes",
                        {{16, "3599"}},
                        [](const CallState& c) { EXPECT_EQ(c.minutesLeftAtStart, 59); }},
                       {"3600 seconds are 60 minutes",
                        {{16, "3600"}},
                        [](const CallState& c) { EXPECT_EQ(c.minutesLeftAtStart, 60); }},
                       {"1966080 seconds (32768 minutes) are kept",
                        {{16, "1966080"}},
                        [](const CallState& c) { EXPECT_EQ(c.minutesLeftAtStart, 32768); }},
                       {"KB is a local call",
                        {{20, "KB"}},
                        [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); }},
                       {"KB inside the line is a local call",
                        {{20, "0KB"}},
                        [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); }},
                       {"kb in lower case is not",
                        {{20, "kb"}},
                        [](const CallState& c) { EXPECT_EQ(c.connectBaud, "kb"); }},
                       {"ANSI 0 gives no colour",
                        {{14, "0"}},
                        [](const CallState& c) { EXPECT_FALSE(c.colorGraphics); }},
                       {"no logon time takes the current time",
                        {{24, ""}},
                        [](const CallState& c) {
                          EXPECT_EQ(c.logonTime, "14:05");
                          EXPECT_EQ(c.logonMinute, 14 * 60 + 5);
                        }},
                       {"logon at midnight",
                        {{24, "0"}},
                        [](const CallState& c) {
                          EXPECT_EQ(c.logonTime, "00:00");
                          EXPECT_EQ(c.logonMinute, 0);
                        }},
                       {"logon seconds beyond a day wrap",
                        {{24, "90000"}},
                        [](const CallState& c) { EXPECT_EQ(c.logonTime, "01:00"); }},
                       {"negative logon seconds wrap",
                        {{24, "-60"}},
                        [](const CallState& c) { EXPECT_EQ(c.logonTime, "23:59"); }},
                   });
  for (int line : {16, 24}) {
    SCOPED_TRACE(line);
    CallState call;
    MaybeFailure failed = ReadLines(kFormat, Edited(kChainTxt, {{line, "1e40"}}), &call);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, kErrOverflow);
  }
}

TEST(ChainTxt, ShortFile) {
  // A file that holds the port line reads; the counters after it are 0.
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, {kChainTxt.begin(), kChainTxt.begin() + 21}, &c));
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.uploadCount, 0);
  EXPECT_EQ(c.downloadCount, 0);
  EXPECT_EQ(c.logonTime, "14:05");
  // One that ends before it is damaged.
  MaybeFailure failed = ReadLines(kFormat, {"17", "JD", "JOHN DOE"}, &c);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrInputPastEnd);
  EXPECT_EQ(failed->location, 130);
}

}  // namespace
}  // namespace vantrel::testing
