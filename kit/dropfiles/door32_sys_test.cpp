#include "kit/dropfiles/door32_sys.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_test_support.h"

namespace vantrel::testing {
namespace {

const std::vector<std::string> kDoor32 = {
    "2", "5", "38400", "Mystic BBS 1.12", "17", "John Doe", "JD", "110", "60", "1", "3"};

const TextFormat kFormat = {"door32.sys",   ReadDoor32Sys, nullptr, 140, kDoor32, 11, 6,
                            {1, 2, 3, 6, 9}};

TEST(Door32Sys, SharedRules) {
  CheckTextFormat(kFormat);
}

TEST(Door32Sys, ReadsFields) {
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, kDoor32, &c));
  EXPECT_EQ(c.door32CommType, 2);
  EXPECT_EQ(c.door32Handle, 5);
  EXPECT_EQ(c.connectBaud, "38400");
  EXPECT_EQ(c.door32BbsName, "Mystic BBS 1.12");
  EXPECT_EQ(c.systemName, "Mystic BBS 1.12");
  EXPECT_EQ(c.userRecord, 17);
  EXPECT_EQ(c.userName, "John Doe");
  EXPECT_EQ(c.callerAlias, "JD");
  EXPECT_EQ(c.securityLevel, 110);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_TRUE(c.ansiDetected);
  EXPECT_TRUE(c.colorGraphics);
  EXPECT_EQ(c.nodeNumber, 3);
  EXPECT_TRUE(c.screenDisplay);
  EXPECT_EQ(c.timesOn, 1);
  EXPECT_EQ(c.lastCallDate, "01-01-80");
  EXPECT_EQ(c.logonTime, "14:05");
}

// The speed, the emulation (ANSI and colour alike) and the node the reader takes.
std::function<void(const CallState&)> SpeedAnsiNode(const char* baud, bool ansi, Num node) {
  return [=](const CallState& c) {
    EXPECT_EQ(c.connectBaud, baud);
    EXPECT_EQ(c.ansiDetected, ansi);
    EXPECT_EQ(c.colorGraphics, ansi);
    EXPECT_EQ(c.nodeNumber, node);
  };
}

TEST(Door32Sys, LineAndEmulation) {
  CheckConversions(
      kFormat,
      {
          {"comm type 0 is local", {{1, "0"}}, SpeedAnsiNode("LOCAL", true, 3)},
          {"serial keeps the speed", {{1, "1"}}, SpeedAnsiNode("38400", true, 3)},
          {"ASCII gives neither ANSI nor colour", {{10, "0"}}, SpeedAnsiNode("38400", false, 3)},
          {"RIP", {{10, "3"}}, SpeedAnsiNode("38400", true, 3)},
          {"max graphics", {{10, "4"}}, SpeedAnsiNode("38400", true, 3)},
          {"node 0 is node 1", {{11, "0"}}, SpeedAnsiNode("38400", true, 1)},
          {"no node line is node 1", {{11, ""}}, SpeedAnsiNode("38400", true, 1)},
      });
  CallState call;
  MaybeFailure failed = ReadLines(kFormat, Edited(kDoor32, {{10, "1e30"}}), &call);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrOverflow);
  EXPECT_EQ(failed->location, 140);
}

// Descriptors 4 and 9 are open sockets.
class SocketsAt4And9 : public System {
 public:
  std::string CommandTail() const override { return ""; }
  std::string Env(const std::string&) const override { return ""; }
  bool RunShell() override { return false; }
  std::pair<int, int> Version() const override { return {6, 1}; }
  void ReportToSysop(const std::string&) override {}
  bool IsOpenSocket(int fd) const override { return fd == 4 || fd == 9; }
};

TEST(Door32Sys, HowTheLineIsTaken) {
  const struct {
    const char* name;
    std::map<int, std::string> edits;
    Num commType;  // as the door takes it
    const char* baud;
    bool telnet;
  } kCases[] = {
      {"telnet", {}, 2, "38400", true},
      {"serial", {{1, "1"}}, 1, "38400", false},
      {"local, handle not a socket", {{1, "0"}, {2, "5"}}, 0, "LOCAL", false},
      {"local, no handle", {{1, "0"}, {2, "-1"}}, 0, "LOCAL", false},
      {"local with an open socket is telnet (WWIV)", {{1, "0"}, {2, "4"}}, 2, "38400", true},
      {"local with a socket too large a number", {{1, "0"}, {2, "4294967300"}}, 0, "LOCAL", false},
      {"Synchronet's telnet handle is plain bytes",
       {{4, "Synchronet BBS 3.22a"}},
       2,
       "38400",
       false},
      {"Synchronet in any case", {{4, "SYNCHRONET 3.22"}}, 2, "38400", false},
      {"Synchronet and comm type 0 on a socket",
       {{1, "0"}, {2, "9"}, {4, "Synchronet BBS 3.22a"}},
       2,
       "38400",
       false},
  };
  SocketsAt4And9 system;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("door32.sys", Joined(Edited(kDoor32, c.edits)));
    CallState call;
    call.dropFilePath = dir.Path("DOOR32.SYS");
    DropContext ctx = TestContext();
    ctx.system = &system;
    ASSERT_FALSE(ReadDoor32Sys(call, ctx));
    EXPECT_EQ(call.door32CommType, c.commType);
    EXPECT_EQ(call.connectBaud, c.baud);
    EXPECT_EQ(Door32SpeaksTelnet(call), c.telnet);
  }
}

TEST(Door32Sys, ShortFile) {
  // Without the emulation and node lines: plain ASCII on node 1.
  CallState c;
  ASSERT_FALSE(ReadLines(kFormat, {kDoor32.begin(), kDoor32.begin() + 9}, &c));
  EXPECT_EQ(c.door32Handle, 5);
  EXPECT_EQ(c.minutesLeftAtStart, 60);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_FALSE(c.ansiDetected);
  // Without the caller's name and time: damaged.
  MaybeFailure failed = ReadLines(kFormat, {"2", "7"}, &c);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kErrInputPastEnd);
  EXPECT_EQ(failed->location, 140);
}

}  // namespace
}  // namespace vantrel::testing
