#include "kit/dropfiles/dorinfo.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kDorInfo = {
    "THE BOARD", "SAM", "SYSOP", "COM2", "2400 BAUD,N,8,1", "0", "JOHN", "DOE",
    "RENO",      "1",   " 110",  " 45",  "-1 EXTRA"};

const TextFormat kFormat = {"dorinfo1.def",  ReadDorInfo, WriteDorInfo, 40, kDorInfo, 11, 9,
                            {4, 5, 7, 8, 12}};

TEST(DorInfo, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(DorInfo, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kDorInfo, &c));
  EXPECT_EQ(c.systemName, "THE BOARD");
  EXPECT_EQ(c.comPort, 2);
  EXPECT_EQ(c.connectBaud, "2400");
  EXPECT_EQ(c.lockedBaud, "2400");
  EXPECT_EQ(c.userName, "JOHN DOE");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_EQ(c.minutesLeftAtStart, 45);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.lastCallDate, "01-01-80");
  EXPECT_EQ(c.logonTime, "14:05");
}

// What the reader takes of the line and the graphics: localMode as the
// reader leaves it (start-up decides it from connectBaud).
std::function<void(const CallState&)> LineAndColour(const char* baud, bool localMode, Num port,
                                                    bool color) {
  return [=](const CallState& c) {
    EXPECT_EQ(c.connectBaud, baud);
    EXPECT_EQ(c.localMode, localMode);
    EXPECT_EQ(c.comPort, port);
    EXPECT_EQ(c.colorGraphics, color);
  };
}

TEST(DorInfo, LineAndGraphics) {
  CheckConversions(
      kFormat,
      {
          {"COM0 is local", {{4, "COM0"}}, LineAndColour("LOCAL", true, 1, true)},
          {"COM4 is remote", {{4, "COM4"}}, LineAndColour("2400", false, 4, true)},
          {"a bare speed is not taken", {{5, "9600"}}, LineAndColour("", false, 2, true)},
          {"a bare speed on COM0 is local",
           {{4, "COM0"}, {5, "9600"}},
           LineAndColour("LOCAL", true, 1, true)},
          {"an unknown port gives port 1", {{4, "COM7"}}, LineAndColour("2400", false, 1, true)},
          {"a port in lower case is unknown", {{4, "com0"}}, LineAndColour("2400", false, 1, true)},
          {"graphics 0 gives no colour", {{10, "0"}}, LineAndColour("2400", false, 2, false)},
          {"other graphics give colour", {{10, "x"}}, LineAndColour("2400", false, 2, true)},
      });
}

// The full name the reader makes of the first and last names.
std::function<void(const CallState&)> UserName(const char* name) {
  return [=](const CallState& c) { EXPECT_EQ(c.userName, name); };
}

TEST(DorInfo, FullNameHasNoBlankAtEitherEnd) {
  CheckConversions(
      kFormat,
      {
          {"first and last name", {}, UserName("JOHN DOE")},
          {"alias mode: an empty last name", {{7, "SKYWIRE"}, {8, ""}}, UserName("SKYWIRE")},
          {"an empty first name", {{7, ""}, {8, "DOE"}}, UserName("DOE")},
          {"both empty", {{7, ""}, {8, ""}}, UserName("")},
      });
  // The last name goes back as the BBS wrote it: empty.
  std::vector<std::string> alias = Edited(kDorInfo, {{7, "SKYWIRE"}, {8, ""}});
  EXPECT_EQ(WrittenLines(kFormat, alias), alias);
}

TEST(DorInfo, NodeFromTheFileName) {
  const struct {
    const char* path;
    Num node;
  } kCases[] = {
      {"/BBS/DORINFO1.DEF", 1},
      {"/BBS/DORINFO3.DEF", 3},
      {"/BBS/DORINFO10.DEF", 10},
      {"/BBS/DORINFO255.DEF", 255},
      {"/BBS/DORINFO0.DEF", 1},
      {"/BBS/DORINFOA.DEF", 1},
      {"/BBS/DORINFO.DEF", 1},
      {"C:\\BBS\\DORINFO7.DEF", 7},
      {"/bbs/dorinfo4.def", 4},
      {"DORINFO", 1},
      {"X", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    Num node = -5;
    ASSERT_FALSE(DorInfoNode(c.path, &node));
    EXPECT_EQ(node, c.node);
  }
  Num node = 0;
  MaybeFailure failed = DorInfoNode("/BBS/DORINFO99999999999999999999.DEF", &node);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrOverflow);
}

TEST(DorInfo, TwoDigitNodeFile) {
  TempDir dir;
  dir.Write("dorinfo12.def", Joined(kDorInfo));
  CallState call;
  call.dropFilePath = dir.Path("DORINFO12.DEF");
  ASSERT_FALSE(ReadDorInfo(call, TestContext()));
  EXPECT_EQ(call.nodeNumber, 12);
}

TEST(DorInfo, WrittenBack) {
  std::vector<std::string> out = WrittenLines(kFormat, kDorInfo, [](CallState& c) {
    AsStartUpWould(c);
    c.minutesLeft = 40;  // 5 minutes in the door
  });
  ASSERT_EQ(out.size(), 13u);
  EXPECT_EQ(out[12 - 1], " 40");

  out = WrittenLines(kFormat, kDorInfo, [](CallState& c) {
    AsStartUpWould(c);
    c.minutesLeft = -3;
    c.securityLevel = -1;
  });
  EXPECT_EQ(out[11 - 1], "-1");
  EXPECT_EQ(out[12 - 1], "-3");

  // A local call writes COM0 whatever line 4 held.
  out = WrittenLines(kFormat, Edited(kDorInfo, {{5, "LOCAL"}}), [](CallState& c) {
    AsStartUpWould(c);
    c.localMode = true;
  });
  EXPECT_EQ(out[4 - 1], "COM0");
  out = WrittenLines(kFormat, Edited(kDorInfo, {{4, "COM0"}}));
  EXPECT_EQ(out[4 - 1], "COM0");
}

TEST(DorInfo, LineThirteenOnlyWhenItHeldText) {
  std::vector<std::string> twelve(kDorInfo.begin(), kDorInfo.begin() + 12);
  EXPECT_EQ(WrittenLines(kFormat, twelve), twelve);
  EXPECT_EQ(WrittenLines(kFormat, Edited(kDorInfo, {{13, "   "}})), twelve);
  EXPECT_EQ(WrittenLines(kFormat, kDorInfo).size(), 13u);
  // A file that ends before the minutes left is damaged and never written.
  CallState call;
  MaybeFailure failed = ReadLines(kFormat, {"THE BOARD", "SAM"}, &call);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrInputPastEnd);
  EXPECT_EQ(failed->location, 40);
}

}  // namespace
}  // namespace vantrel::testing
