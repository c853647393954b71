#include "kit/interaction/time_limits.h"

#include <gtest/gtest.h>

#include "kit/interaction/get_input.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::ExpectDoorEnd;
using testing::FakeKit;
using testing::StartedNow;
const std::string E = "\x1b";

// A fresh call started at h:m, its last key `idle` seconds ago.
struct IdleCall {
  IdleCall(int h, int m, int32_t idle) {
    f.clock.SetTimeOfDay(h, m, 0);
    StartedNow(f);
    f.kit.input.lastActivityMs = f.clock.MonotonicMs() - idle * 1000;
  }
  FakeKit f;
};

TEST(CheckLimitsTest, IdleMoreThan300SecondsEndsTheCallExactly300DoesNot) {
  // The idle time is the silence the monotonic clock measured: a step of the
  // wall clock since the last key (NTP, daylight saving) changes nothing.
  struct Case {
    const char* name;
    int h, m, s;      // the clock at the last key
    int32_t silence;  // seconds since, on the monotonic clock
    double step;      // the wall clock's step meanwhile, in seconds
    bool ends;
  } cases[] = {
      {"300 seconds", 14, 5, 0, 300, 0, false},
      {"301 seconds", 14, 5, 0, 301, 0, true},
      {"300 seconds over midnight", 23, 59, 50, 300, 0, false},
      {"310 seconds over midnight", 23, 59, 50, 310, 0, true},
      {"NTP steps the clock back 5 seconds", 14, 5, 0, 10, -5, false},
      {"the clock set an hour ahead", 14, 5, 0, 10, 3600, false},
      {"the clock set an hour back", 14, 5, 0, 10, -3600, false},
      {"daylight saving begins (02:00 becomes 03:00)", 1, 59, 50, 20, 3600, false},
      {"daylight saving ends (03:00 becomes 02:00)", 2, 59, 50, 20, -3600, false},
      {"an hour back hides no silence: 300 seconds", 14, 5, 0, 300, -3600, false},
      {"an hour back hides no silence: 301 seconds", 14, 5, 0, 301, -3600, true},
      {"an hour ahead adds none: 301 seconds", 14, 5, 0, 301, 3600, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    f.clock.SetTimeOfDay(k.h, k.m, k.s);
    StartedNow(f);
    f.clock.Advance(k.silence);
    f.clock.StepWall(k.step);
    f.kit.display.curRow = 5;
    int64_t before = f.clock.MonotonicMs();
    if (!k.ends) {
      EXPECT_NO_THROW(CheckLimits(f.kit));
      EXPECT_EQ(f.line.Sent(), "");
      continue;
    }
    ExpectDoorEnd(f.kit, [&] { CheckLimits(f.kit); });
    const std::string& sent = f.line.Sent();
    // Two line ends, then the notice centred on row 7 in light red with a bell.
    std::string notice = "\r\n\r\n" + E + "[7;20f" + E +
                         "[1;31;40mKeyboard timeout after 5.0 minutes . . ." + E + "[0m\a\r\n";
    EXPECT_EQ(sent.substr(0, notice.size()), notice);
    EXPECT_NE(sent.find("Thank you for using"), std::string::npos);  // the farewell follows
    EXPECT_GE(f.clock.MonotonicMs() - before, 2967);                 // after 3 seconds
  }
}

TEST(CheckLimitsTest, LessThanTwoMinutesLeftEndsTheCall) {
  for (int left : {2, 1, 0}) {
    SCOPED_TRACE(left);
    FakeKit f;
    StartedNow(f);
    f.kit.call.minutesLeft = left;
    if (left == 2) {
      EXPECT_NO_THROW(CheckLimits(f.kit));
      continue;
    }
    ExpectDoorEnd(f.kit, [&] { CheckLimits(f.kit); });
    std::string notice = "Sorry, but your time has expired!";
    size_t at = f.line.Sent().find(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(f.line.Sent().substr(at - 19, 19), "\r\n" + E + "[2;23f" + E + "[1;31;40m");
    EXPECT_EQ(f.line.Sent().substr(at + notice.size(), 5), E + "[0m\a");
  }
}

TEST(CheckLimitsTest, TheAllowanceRunsOutAfterItsMinutesLessOne) {
  FakeKit f;
  StartedNow(f);
  f.kit.call.minutesLeftAtStart = 10;
  f.clock.Advance(8 * 60);
  ComputeTimeLeft(f.kit);
  EXPECT_EQ(f.kit.call.minutesLeft, 2);
  f.kit.input.lastActivityMs = f.clock.MonotonicMs();
  EXPECT_NO_THROW(CheckLimits(f.kit));
  f.clock.Advance(60);
  ComputeTimeLeft(f.kit);
  EXPECT_EQ(f.kit.call.minutesLeft, 1);
  f.kit.input.lastActivityMs = f.clock.MonotonicMs();
  ExpectDoorEnd(f.kit, [&] { CheckLimits(f.kit); });
}

TEST(ComputeTimeLeftTest, FiguresRunOverMidnightAndNeverGoBelowZero) {
  // The door's minutes turn with the clock's minutes and are counted on the
  // monotonic clock: a step of the wall clock neither gives nor takes time.
  // The minutes before the door are the log-on time against the door's
  // start; a log-on ahead of the door's clock counts as the start.
  struct Case {
    const char* name;
    int startH, startM, startS;  // the door starts
    int logonH, logonM;
    Num allowed, adjust;
    double run, step;  // seconds since the start, and the wall clock's step meanwhile
    Num inDoor, used, left;
  } cases[] = {
      {"door started 23:50 with 30 minutes", 23, 50, 0, 23, 50, 30, 0, 20 * 60 + 30, 0, 20, 20, 10},
      {"logged on 23:30, door at 00:05", 0, 5, 0, 23, 30, 60, 0, 10 * 60 + 30, 0, 10, 45, 50},
      {"sysop's Down twice takes 10", 14, 5, 0, 14, 0, 60, 10, 10 * 60 + 30, 0, 10, 15, 40},
      {"sysop took more than was left", 14, 5, 0, 14, 5, 20, 30, 5 * 60 + 30, 0, 5, 5, 0},
      {"an allowance beyond 16 bits counts as 32767", 14, 5, 0, 14, 5, 40000, 0, 90, 0, 1, 1,
       32766},
      {"the minute turns 10 seconds in", 14, 5, 50, 14, 5, 60, 0, 10, 0, 1, 1, 59},
      {"the clock set back 5 seconds just after the start", 14, 5, 2, 14, 5, 60, 0, 1, -5, 0, 0,
       60},
      {"daylight saving begins during the call", 1, 50, 0, 1, 45, 60, 0, 20 * 60, 3600, 20, 25, 40},
      {"daylight saving ends during the call", 2, 50, 0, 2, 45, 60, 0, 20 * 60, -3600, 20, 25, 40},
      {"the clock set an hour back at midnight", 0, 5, 0, 23, 30, 60, 0, 10 * 60, -3600, 10, 45,
       50},
      {"a log-on a minute ahead (the BBS's clock runs fast)", 10, 0, 30, 10, 1, 60, 0, 0, 0, 0, 0,
       60},
      {"a log-on three hours ahead (the BBS in another zone)", 10, 0, 0, 13, 0, 60, 0, 5 * 60, 0, 5,
       5, 55},
      {"a log-on half a day back is in the past", 22, 0, 0, 10, 0, 60, 0, 0, 0, 0, 720, 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    f.clock.SetTimeOfDay(k.startH, k.startM, k.startS);
    StartDoorClock(f.kit, f.clock.Read());
    CallState& c = f.kit.call;
    c.logonMinute = k.logonH * 60 + k.logonM;
    c.minutesLeftAtStart = k.allowed;
    c.sysopTimeAdjust = k.adjust;
    f.clock.StepWallAt(k.run / 2, k.step);
    f.clock.Advance(k.run);
    ComputeTimeLeft(f.kit);
    EXPECT_EQ(c.minutesInDoor, k.inDoor);
    EXPECT_EQ(c.minutesUsed, k.used);
    EXPECT_EQ(c.minutesLeft, k.left);
  }
}

TEST(PortRefreshTest, ReinitialisesTheLineInTheTwoIdleWindowsOnly) {
  for (int32_t idle : {49, 50, 55, 56, 109, 110, 115, 116}) {
    SCOPED_TRACE(idle);
    IdleCall call(14, 10, idle);
    FakeKit& f = call.f;
    f.line.SetReinitialisable(true);
    int64_t before = f.clock.MonotonicMs();
    CheckLimits(f.kit);
    bool inWindow = (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
    EXPECT_EQ(f.line.Reinitialises(), inWindow ? 1 : 0);
    EXPECT_EQ(f.clock.MonotonicMs() - before, inWindow ? 1978 : 0);  // the 2-second pause
    EXPECT_EQ(f.kit.life.carrierEventArmed, inWindow);
  }
}

TEST(PortRefreshTest, ALineThatCannotBeReopenedIsOnlyCheckedAndTheCallCountsAsRemote) {
  IdleCall call(14, 10, 52);
  FakeKit& f = call.f;
  f.kit.call.localMode = true;  // a local mode that did not come from a local speed
  int64_t before = f.clock.MonotonicMs();
  CheckLimits(f.kit);
  EXPECT_EQ(f.line.Reinitialises(), 1);
  EXPECT_EQ(f.clock.MonotonicMs(), before);
  EXPECT_FALSE(f.kit.call.localMode);
  EXPECT_TRUE(f.kit.life.carrierEventArmed);
}

TEST(PortRefreshTest, NothingHappensOnALocalTestCall) {
  IdleCall call(14, 10, 52);
  FakeKit& f = call.f;
  f.kit.call.localMode = true;
  f.kit.call.connectBaud = "LOCAL";
  CheckLimits(f.kit);
  EXPECT_EQ(f.line.Reinitialises(), 0);
  EXPECT_TRUE(f.kit.call.localMode);
}

TEST(PortRefreshTest, ACarrierFoundLostEndsTheCall) {
  IdleCall call(14, 10, 52);
  FakeKit& f = call.f;
  f.kit.call.bbsName = "Test BBS";
  f.line.HangUp();
  ExpectDoorEnd(f.kit, [&] { CheckLimits(f.kit); });
  EXPECT_NE(f.screen.RowText(10).find("Carrier lost ..."), std::string::npos);
  EXPECT_EQ(f.line.Closes(), 1);
}

TEST(IdleLimitTest, APromptWithNoKeyEndsTheCallJustAfter300Seconds) {
  FakeKit f;
  StartedNow(f);
  int64_t before = f.clock.MonotonicMs();
  ExpectDoorEnd(f.kit, [&] { GetInput(f.kit, {.maxLen = 1, .row = 1, .col = 1}); });
  int64_t elapsed = f.clock.MonotonicMs() - before;
  EXPECT_GE(elapsed, 301000 + 2967);
  EXPECT_LT(elapsed, 302000 + 2967);
  EXPECT_NE(f.line.Sent().find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
}

TEST(IdleLimitTest, OnlyKeysRenewTheIdleTimeNotPromptsThatTimeOutAndStartAfresh) {
  // A menu: its prompt times out after 160 seconds and starts again, as long
  // as the call goes on. One key, if any, comes 200 seconds in.
  struct Case {
    const char* name;
    std::string callerKey, sysopKey;
    int32_t idleFrom;  // seconds from the start the idle time counts from
  } cases[] = {
      {"nobody types", "", "", 0},
      {"the caller types a letter", "x", "", 200},
      {"the caller presses Enter", "\r", "", 200},
      {"the caller presses backspace", "\b", "", 200},
      {"the caller presses ESC", "\x1b", "", 200},
      {"the sysop presses Up", "", std::string(1, '\0') + "H", 200},
      {"the sysop presses Enter", "", "\r", 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    StartedNow(f);
    if (!k.callerKey.empty()) f.line.Type(k.callerKey, 200);
    if (!k.sysopKey.empty()) f.keyboard.Press(k.sysopKey, 200);
    int prompts = 0;
    int64_t before = f.clock.MonotonicMs();
    try {
      for (; prompts < 10; ++prompts)
        GetInput(f.kit,
                 {.maxLen = 1, .timeoutSeconds = 160, .prompt = "Select: ", .row = 19, .col = 4});
      ADD_FAILURE() << "the idle limit never ended the call";
    } catch (const DoorEnd&) {
    }
    int64_t elapsed = f.clock.MonotonicMs() - before;
    EXPECT_GE(prompts, 1);  // the prompt started afresh at least once
    EXPECT_GE(elapsed, (k.idleFrom + 301) * 1000 + 2967);
    EXPECT_LT(elapsed, (k.idleFrom + 302) * 1000 + 2967);
    EXPECT_NE(f.line.Sent().find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  }
}

TEST(TimeAllowanceTest, EndsAtTheStatusRefreshThatUsesItUp) {
  // The minutes left move at the half-minute refreshes of the status rows;
  // the refresh that leaves fewer than 2 ends the call there and then.
  struct Case {
    const char* name;
    int h, m, s;  // the door starts
    Num allowed;
    int32_t endsAt;  // seconds of the day
  } cases[] = {
      {"2 minutes, the minute turns 10 seconds in", 14, 5, 50, 2, 14 * 3600 + 6 * 60},
      {"3 minutes, the caller's keys keep the idle limit away", 14, 5, 10, 3, 14 * 3600 + 7 * 60},
      {"2 minutes over midnight", 23, 59, 50, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    f.clock.SetTimeOfDay(k.h, k.m, k.s);
    StartedNow(f);
    f.kit.call.minutesLeftAtStart = k.allowed;
    ComputeTimeLeft(f.kit);
    for (int at = 40; at < 200; at += 40) f.line.Type("\b", at);
    ExpectDoorEnd(f.kit, [&] { GetInput(f.kit, {.maxLen = 1, .row = 5, .col = 1}); });
    EXPECT_EQ(ClockSeconds(f.kit), k.endsAt);
    EXPECT_NE(f.line.Sent().find("Sorry, but your time has expired!"), std::string::npos);
  }
}

// Steps of the wall clock while a call waits: NTP setting it back a few
// seconds, the sysop or a time service setting it by an hour, daylight
// saving. The caller's silence, the prompt's time-out and the allowance are
// counted on the monotonic clock; what is shown follows the wall clock.
struct ClockStep {
  const char* name;
  double seconds;
};
const ClockStep kSteps[] = {
    {"no step", 0},
    {"NTP sets the clock back 5 seconds", -5},
    {"the clock is set an hour ahead (daylight saving begins)", 3600},
    {"the clock is set an hour back (daylight saving ends)", -3600},
};

TEST(ClockStepTest, ACallerTypingThroughAStepKeepsTheLine) {
  for (const ClockStep& k : kSteps) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    StartedNow(f);
    f.line.Type("a", 1);
    f.clock.StepWallAt(2, k.seconds);
    f.line.Type("b", 3);
    f.line.Type("\r", 4);
    int64_t before = f.clock.MonotonicMs();
    ASSERT_NO_THROW(GetInput(
        f.kit, {.maxLen = 10, .timeoutSeconds = 160, .prompt = "Name: ", .row = 5, .col = 1}));
    EXPECT_EQ(f.kit.input.inputResult, "ab");
    EXPECT_EQ(f.clock.MonotonicMs() - before, 4000);
    EXPECT_EQ(f.line.Sent().find("Keyboard timeout"), std::string::npos);
  }
}

TEST(ClockStepTest, APromptTimesOutAfterItsRealSeconds) {
  for (const ClockStep& k : kSteps) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    StartedNow(f);
    f.clock.StepWallAt(2, k.seconds);
    int64_t before = f.clock.MonotonicMs();
    GetInput(f.kit, {.maxLen = 1, .timeoutSeconds = 10, .prompt = "Answer: ", .row = 5, .col = 1});
    EXPECT_EQ(f.kit.input.inputResult, "-1");
    EXPECT_EQ(f.clock.MonotonicMs() - before, 11000);  // more than 10 seconds, not sooner
  }
}

TEST(ClockStepTest, TheIdleLimitEndsTheCallAfterItsRealSeconds) {
  for (const ClockStep& k : kSteps) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    StartedNow(f);
    f.clock.StepWallAt(100, k.seconds);
    int64_t before = f.clock.MonotonicMs();
    ExpectDoorEnd(f.kit, [&] { GetInput(f.kit, {.maxLen = 1, .row = 1, .col = 1}); });
    int64_t elapsed = f.clock.MonotonicMs() - before;
    EXPECT_GE(elapsed, 301000 + 2967);
    EXPECT_LT(elapsed, 302000 + 2967);
  }
}

TEST(ClockStepTest, TheAllowanceRunsOutAfterItsRealMinutes) {
  // Three minutes from 14:05:10: fewer than two are left once the clock's
  // minute has turned twice (110 seconds), seen at the next half-minute
  // refresh of the wall clock, which a step may shift by its seconds.
  for (const ClockStep& k : kSteps) {
    SCOPED_TRACE(k.name);
    FakeKit f;
    f.clock.SetTimeOfDay(14, 5, 10);
    StartedNow(f);
    f.kit.call.minutesLeftAtStart = 3;
    ComputeTimeLeft(f.kit);
    f.clock.StepWallAt(40, k.seconds);
    for (int at = 30; at < 300; at += 30) f.line.Type("\b", at);
    int64_t before = f.clock.MonotonicMs();
    ExpectDoorEnd(f.kit, [&] { GetInput(f.kit, {.maxLen = 1, .row = 5, .col = 1}); });
    int64_t elapsed = f.clock.MonotonicMs() - before;
    EXPECT_GE(elapsed, 110000);
    EXPECT_LE(elapsed, 140000);
    EXPECT_NE(f.line.Sent().find("Sorry, but your time has expired!"), std::string::npos);
  }
}

TEST(ClockStepTest, TheStatusRowsShowTheLocalTimeAfterAStep) {
  FakeKit f;
  StartedNow(f);  // 14:05:00
  f.clock.StepWallAt(5, -3600);
  f.line.Type("\r", 40);
  GetInput(f.kit, {.maxLen = 1, .row = 5, .col = 1});
  EXPECT_EQ(f.screen.RowText(25).substr(74, 5), "13:05");  // the refresh at 13:05:30
  EXPECT_EQ(f.kit.call.minutesLeft, 60);
}

}  // namespace
}  // namespace vantrel
