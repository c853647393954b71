#include "kit/platform/linux_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "kit/platform/fd_line.h"
#include "kit/platform/signals.h"
#include "tests/support/pty_testing.h"

namespace vantrel {
namespace {

constexpr int64_t kLong = 30000;  // a wait that must end early; reaching it fails the test

// A line on `setting` that no signal stops.
FdLineOptions LineOn(const std::string& setting) {
  FdLineOptions o;
  o.lineSetting = setting;
  o.stopRequested = [] { return false; };
  return o;
}

struct Pipe {
  int r = -1, w = -1;
  Pipe() {
    int p[2];
    if (pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) r = p[0], w = p[1];
  }
  ~Pipe() {
    CloseWriter();
    if (r >= 0) close(r);
  }
  void Put() const { [[maybe_unused]] ssize_t n = write(w, "k", 1); }
  void CloseWriter() {
    if (w >= 0) close(w);
    w = -1;
  }
};

// A line on one end of a socket pair whose other end has already gone, as
// after a caller hung up.
struct HungUpSocket {
  int sv[2] = {-1, -1};  // before `line`, whose options make the pair
  FdLine line{Options()};
  bool opened = false;
  std::string error;

  HungUpSocket() {
    opened = line.Open(1, 0, &error);
    close(sv[1]);
  }
  ~HungUpSocket() {
    line.Close();
    close(sv[0]);
  }
  FdLineOptions Options() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    FdLineOptions o;
    o.lineSetting = "fd:" + std::to_string(sv[0]);
    o.stopRequested = [] { return false; };
    return o;
  }
};

class LinuxClockTest : public ::testing::Test {
 protected:
  LinuxClockTest() {
    clock.SetStopSource([this] { return stop; });
    clock.SetBeforeSleep([this] { ++sleeps; });
  }
  // Waits `ms` at most; returns how long it took.
  int64_t Wait(int64_t ms, unsigned wake) {
    int64_t start = clock.MonotonicMs();
    clock.WaitUntil(start + ms, wake);
    return clock.MonotonicMs() - start;
  }
  LinuxClock clock;
  bool stop = false;
  int sleeps = 0;
};

TEST_F(LinuxClockTest, SleepsUntilTheDeadlineWhenNothingHappens) {
  EXPECT_GE(Wait(20, kWakeOnLine | kWakeOnKeyboard), 20);
  EXPECT_EQ(sleeps, 1);
  int64_t start = clock.MonotonicMs();
  clock.WaitUntil(start - 1000, kWakeOnLine);  // a deadline already past
  EXPECT_LT(clock.MonotonicMs() - start, kLong);
}

TEST_F(LinuxClockTest, LineInputWakesOnlyAWaitThatAsksForIt) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  FdLineOptions o;
  o.lineSetting = pty.slavePath;
  o.stopRequested = [] { return false; };
  FdLine line(o);
  std::string error;
  ASSERT_TRUE(line.Open(1, 0, &error)) << error;
  clock.SetLine(&line);

  pty.Type("k");
  EXPECT_LT(Wait(kLong, kWakeOnLine), kLong);
  EXPECT_TRUE(line.Waiting());
  // The byte now sits in the receive buffer: a line wait returns at once,
  // a wait for the keyboard alone sleeps on.
  EXPECT_LT(Wait(kLong, kWakeOnLine | kWakeOnKeyboard), kLong);
  EXPECT_GE(Wait(30, kWakeOnKeyboard), 30);
  EXPECT_EQ(line.Read(), 'k');

  pty.Type("j");
  pollfd arrived{pty.slave, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 5000), 1);  // the byte is there, unread
  EXPECT_GE(Wait(30, kWakeOnHangupOnly), 30);
  EXPECT_TRUE(line.Waiting());
}

TEST_F(LinuxClockTest, HungUpLineEndsEveryWait) {
  HungUpSocket hungUp;
  FdLine& line = hungUp.line;
  ASSERT_TRUE(hungUp.opened) << hungUp.error;
  clock.SetLine(&line);
  EXPECT_LT(Wait(kLong, kWakeOnHangupOnly), kLong);
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_LT(Wait(kLong, kWakeOnHangupOnly), kLong);  // known lost: no poll at all
}

// The wait's own poll tells the line whether it is up, so the pass after it
// asks the kernel nothing more; that knowledge must never hide a hang-up.
TEST_F(LinuxClockTest, WhatTheWaitSawOfTheLineHoldsOnlyUntilTheNextSend) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  bool stopLine = false;
  FdLineOptions o = LineOn("fd:" + std::to_string(sv[0]));
  o.stopRequested = [&] { return stopLine; };
  FdLine line(o);
  std::string error;
  ASSERT_TRUE(line.Open(1, 0, &error)) << error;
  clock.SetLine(&line);

  ASSERT_EQ(write(sv[1], "k", 1), 1);
  EXPECT_LT(Wait(kLong, kWakeOnLine), kLong);
  EXPECT_EQ(line.Read(), 'k');
  // The caller hangs up between the wait and the echo: the echo may still
  // be taken by the kernel, but the check after it sees the hang-up.
  close(sv[1]);
  EXPECT_FALSE(line.CarrierLost());  // what the wait saw
  line.Send("k");
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("more"));

  // A stop request is never hidden by what the wait saw.
  line.Close();
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  FdLineOptions o2 = o;
  o2.lineSetting = "fd:" + std::to_string(other[0]);
  FdLine second(o2);
  ASSERT_TRUE(second.Open(1, 0, &error)) << error;
  clock.SetLine(&second);
  EXPECT_GE(Wait(20, kWakeOnLine), 20);  // nothing arrives: the line is up
  stopLine = true;
  EXPECT_TRUE(second.CarrierLost());
  EXPECT_FALSE(second.Send("x"));
  second.Close();
  for (int fd : {sv[0], other[0], other[1]}) close(fd);
}

TEST_F(LinuxClockTest, HangUpSeenByTheWaitLosesTheCarrierOfAPseudoTerminal) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  FdLine line(LineOn(pty.slavePath));
  std::string error;
  ASSERT_TRUE(line.Open(1, 0, &error)) << error;
  clock.SetLine(&line);
  EXPECT_GE(Wait(20, kWakeOnLine), 20);
  EXPECT_FALSE(line.CarrierLost());
  pty.CloseMaster();
  EXPECT_LT(Wait(kLong, kWakeOnLine), kLong);
  EXPECT_TRUE(line.HangUpSeen());
  EXPECT_TRUE(line.CarrierLost());
  EXPECT_FALSE(line.Send("gone"));
}

// Signal handlers and the signal mask are the whole process's: each case
// runs in a child, on the real signals.
using LinuxClockDeathTest = ::testing::Test;

// A check inside a child: the first that fails names itself on standard
// error, which the parent's failure shows, and ends the child with 1.
void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "failed: %s\n", what);
  _exit(1);
}

int64_t WaitOn(LinuxClock& clock, int64_t ms, unsigned wake) {
  int64_t start = clock.MonotonicMs();
  clock.WaitUntil(start + ms, wake);
  return clock.MonotonicMs() - start;
}

// A signal that comes between two waits (while the door computes or sends)
// is held, and ends the next wait as it starts; that wait takes it, so the
// one after sleeps again.
TEST_F(LinuxClockDeathTest, SignalBeforeTheWaitEndsItAtOnce) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGWINCH}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          LinuxClock clock;
          int sleeps = 0;
          clock.SetBeforeSleep([&] { ++sleeps; });
          raise(sig);
          Require(!StopRequested() && !TakeResize(), "held until the wait");
          Require(WaitOn(clock, kLong, kWakeOnHangupOnly) < kLong, "the wait ends at once");
          bool stop = sig != SIGWINCH;
          Require(StopRequested() == stop,
                  "SIGHUP, SIGTERM and SIGINT request a stop, SIGWINCH not");
          Require(TakeResize() == !stop, "SIGWINCH asks for a redraw, the others not");
          if (stop) {
            Require(WaitOn(clock, kLong, kWakeOnLine) < kLong, "the stop ends every wait");
            Require(sleeps == 1, "a requested stop does not sleep");
          } else {
            Require(WaitOn(clock, 30, kWakeOnLine) >= 30, "the resize was taken");
          }
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(LinuxClockDeathTest, SignalDuringTheWaitEndsIt) {
  for (int sig : {SIGTERM, SIGWINCH}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          LinuxClock clock;
          pid_t door = getpid();
          // Sent by another thread while the wait sleeps (sooner does no
          // harm: the signal is then held for the wait).
          std::thread sender([door, sig] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            kill(door, sig);
          });
          int64_t took = WaitOn(clock, kLong, kWakeOnHangupOnly);
          sender.join();
          Require(took < kLong, "the signal ends the wait");
          Require(sig == SIGWINCH ? TakeResize() : StopRequested(), "its flag is set");
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(LinuxClockTest, RequestedStopReturnsAtOnce) {
  stop = true;
  EXPECT_LT(Wait(kLong, kWakeOnLine), kLong);
  EXPECT_EQ(sleeps, 0);
}

TEST_F(LinuxClockTest, PlainSleepIgnoresAStopAndADeadLine) {
  HungUpSocket hungUp;
  FdLine& line = hungUp.line;
  ASSERT_TRUE(hungUp.opened) << hungUp.error;
  clock.SetLine(&line);
  ASSERT_TRUE(line.CarrierLost());
  stop = true;
  // Returning early would only make a delay spin until its deadline.
  EXPECT_GE(Wait(30, kWakeNone), 30);
  EXPECT_GE(Wait(30, kWakeOnKeyboard), 30);
}

TEST_F(LinuxClockTest, KeyboardWakesWhenAskedAndItsPendingKeyFallsDue) {
  Pipe keys;
  int64_t due = 0;
  clock.SetKeyboard(keys.r, [&] { return due; });
  keys.Put();
  EXPECT_GE(Wait(30, kWakeOnLine), 30);
  EXPECT_LT(Wait(kLong, kWakeOnKeyboard), kLong);
  char c;
  ASSERT_EQ(read(keys.r, &c, 1), 1);

  due = clock.MonotonicMs() + 20;
  clock.WaitUntil(clock.MonotonicMs() + kLong, kWakeOnKeyboard);
  int64_t now = clock.MonotonicMs();
  EXPECT_GE(now, due);
  EXPECT_LT(now, due + kLong - 20);
  due = INT64_MAX;
  EXPECT_GE(Wait(20, kWakeOnKeyboard), 20);
}

TEST_F(LinuxClockTest, ClosedKeyboardIsNoLongerWatched) {
  Pipe keys;
  clock.SetKeyboard(keys.r, nullptr);
  keys.CloseWriter();
  EXPECT_LT(Wait(kLong, kWakeOnKeyboard), kLong);
  EXPECT_GE(Wait(30, kWakeOnKeyboard), 30);  // the hang-up does not wake it again
}

TEST(LinuxClockNowTest, ReadsTheLocalTimeOfDay) {
  LinuxClock clock;
  time_t t = time(nullptr);
  WallTime now = clock.Now();
  struct tm tm;
  localtime_r(&t, &tm);
  int want = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  int diff = (SecondsOfDay(now) - want + 86400) % 86400;
  EXPECT_LE(diff, 1);
  if (diff == 0) {
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_EQ(now.month, tm.tm_mon + 1);
    EXPECT_EQ(now.day, tm.tm_mday);
  }
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LT(now.millisecond, 1000);
  int64_t a = clock.MonotonicMs();
  EXPECT_GE(clock.MonotonicMs(), a);
}

// The local time of a second is worked out once and kept: the next second
// must still read as the next one, as the C library gives it.
TEST(LinuxClockNowTest, MovesOnAcrossASecond) {
  LinuxClock clock;
  WallTime before = clock.Now();
  clock.WaitUntil(clock.MonotonicMs() + (1000 - before.millisecond) + 5, kWakeNone);
  WallTime after = clock.Now();
  time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  EXPECT_GE((SecondsOfDay(after) - SecondsOfDay(before) + 86400) % 86400, 1);
  int want = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  EXPECT_LE((want - SecondsOfDay(after) + 86400) % 86400, 1);
}

}  // namespace
}  // namespace vantrel
