#include "kit/dropfiles/sfdoors.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kSfDoors = {
    "17",   "JOHN DOE", "SECRET", "JOHN",         "2400", "2",     "60", "8",   "L9",
    "TRUE", "110",      "5",      "12",           "90",   "32700", "30", "L17", "L18",
    "L19",  "L20",      "FALSE",  "L22",          "L23",  "3",     "25", "1",   "2048",
    "100",  "512",      "1024",   "217-555-1212", "RENO", "L33"};

const TextFormat kFormat = {"sfdoors.dat", ReadSfDoors, WriteSfDoors, 120,
                            kSfDoors,      24,          32,           {2, 5, 6, 7}};

TEST(SfDoors, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(SfDoors, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kSfDoors, &c));
  EXPECT_EQ(c.userRecord, 17);
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.firstName, "JOHN");
  EXPECT_EQ(c.connectBaud, "2400");
  EXPECT_EQ(c.comPort, 2);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_TRUE(c.ansiDetected);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_FALSE(c.errorCorrected);
  EXPECT_EQ(c.nodeNumber, 3);
  EXPECT_EQ(c.dropLines.at(33 - 1), "L33");  // carried for the write-back
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.lastCallDate, "12-20-26");
  EXPECT_EQ(c.logonTime, "9:5");
  EXPECT_EQ(c.logonMinute, 14 * 60 + 5);  // the time the door started
}

TEST(SfDoors, Conversions) {
  CheckConversions(kFormat, {
                                {"speed 0 is local",
                                 {{5, "0"}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); },
                                 {{5, "0"}}},
                                {"a speed without a number is local",
                                 {{5, "LOCAL"}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); },
                                 {{5, "0"}}},
                                {"an empty speed is local",
                                 {{5, ""}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "LOCAL"); },
                                 {{5, "0"}}},
                                {"a speed with text after it is kept whole",
                                 {{5, "14400 ARQ"}},
                                 [](const CallState& c) { EXPECT_EQ(c.connectBaud, "14400 ARQ"); },
                                 {{5, "14400 ARQ"}}},
                                {"true in any case turns on ANSI and colour",
                                 {{10, "tRuE"}},
                                 [](const CallState& c) {
                                   EXPECT_TRUE(c.ansiDetected);
                                   EXPECT_TRUE(c.colorGraphics);
                                 },
                                 {{10, "tRuE"}}},
                                {"FALSE leaves ANSI and colour off",
                                 {{10, "FALSE"}},
                                 [](const CallState& c) {
                                   EXPECT_FALSE(c.ansiDetected);
                                   EXPECT_FALSE(c.colorGraphics);
                                 },
                                 {{10, "FALSE"}}},
                                {"logon at 17:00",
                                 {{15, "61200"}},
                                 [](const CallState& c) { EXPECT_EQ(c.logonTime, "17:0"); },
                                 {{15, "61200"}}},
                                {"error correction in lower case",
                                 {{21, "true"}},
                                 [](const CallState& c) { EXPECT_TRUE(c.errorCorrected); },
                                 {{21, "TRUE"}}},
                                {"error correction neither true nor false",
                                 {{21, "maybe"}},
                                 [](const CallState& c) { EXPECT_FALSE(c.errorCorrected); },
                                 {{21, "FALSE"}}},
                            });
}

// Lines 8, 16 and 25 are the BBS's numbers: they go back as the number
// they hold.
TEST(SfDoors, CarriedNumbersGoBackAsNumbers) {
  const struct {
    const char* text;
    const char* written;
  } kCases[] = {{"30", "30"}, {"", "0"}, {"30 MIN", "30"}, {"2.5", "2"}, {"-7", "-7"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    std::vector<std::string> out =
        WrittenLines(kFormat, Edited(kSfDoors, {{8, c.text}, {16, c.text}, {25, c.text}}));
    ASSERT_EQ(out.size(), 33u);
    EXPECT_EQ(out[8 - 1], c.written);
    EXPECT_EQ(out[16 - 1], c.written);
    EXPECT_EQ(out[25 - 1], c.written);
  }
}

TEST(SfDoors, LogonText) {
  const struct {
    Num seconds;
    const char* text;
  } kCases[] = {{0, "0:0"},
                {32700, "9:5"},
                {61200, "17:0"},
                {86399, "23:59"},
                {90000, "25:0"},
                {-1, "-1:59"},
                {INT64_MIN, "-2562047788015216:29"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(SfDoorsLogonText(c.seconds), c.text);
  }
}

TEST(SfDoors, WrittenBack) {
  std::vector<std::string> out = WrittenLines(kFormat, kSfDoors, [](CallState& c) {
    AsStartUpWould(c);
    c.minutesLeft = 48;
  });
  EXPECT_EQ(out[7 - 1], "48");
  EXPECT_EQ(out[16 - 1], "30");

  std::vector<std::string> thirtyTwo(kSfDoors.begin(), kSfDoors.begin() + 32);
  EXPECT_EQ(WrittenLines(kFormat, thirtyTwo), thirtyTwo);
}

}  // namespace
}  // namespace vantrel::testing
