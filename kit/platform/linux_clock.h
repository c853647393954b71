#pragma once
// The clock on Linux: local wall time, CLOCK_MONOTONIC, and the program's one
// sleep, a ppoll() on the caller's line and the sysop's keyboard that lets
// the handled signals through (signals.h).

#include <poll.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "kit/platform/clock.h"
#include "kit/platform/line.h"
#include "kit/platform/signals.h"

namespace vantrel {

// Longest single sleep, so that a jump of the wall clock is noticed.
constexpr int64_t kMaxSleepMs = 60000;

class LinuxClock : public Clock {
 public:
  LinuxClock();

  // Local time of day and date, with milliseconds.
  WallTime Now() override;
  int64_t MonotonicMs() override;
  // One ppoll() until `deadline`, or until the line has input (kWakeOnLine),
  // the keyboard has input or its pending key falls due (kWakeOnKeyboard), a
  // signal arrives, or the line hangs up. Returns at once when the line
  // holds received bytes and kWakeOnLine is given, when the line is known to
  // be hung up, or when a stop was requested. May return early.
  void WaitUntil(int64_t deadline, unsigned wake) override;

  // The caller's line whose descriptors the sleep watches (nullptr: none).
  void SetLine(Line* line) { line_ = line; }
  // The sysop's keyboard: its descriptor (-1: none) and the monotonic time at
  // which a key it holds back (a lone ESC that might begin a sequence) is due,
  // INT64_MAX or any value <= 0 when none is; the keyboard delivers that key
  // from its next read once the time has come. A keyboard whose descriptor
  // reports a hang-up is no longer watched, so a closed terminal cannot make
  // the wait spin.
  void SetKeyboard(int fd, std::function<int64_t()> pendingDeadlineMs);
  // Called before every sleep (the renderer brings the sysop's view up to date).
  void SetBeforeSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }
  // Where a request to stop is seen; by default signals.h's StopRequested.
  void SetStopSource(std::function<bool()> stopRequested) {
    stopRequested_ = std::move(stopRequested);
  }

 private:
  Line* line_ = nullptr;
  std::vector<pollfd> pollFds_;  // the descriptors of the last wait
  time_t nowSecond_ = -1;        // the second now_ holds the local time of
  WallTime now_;
  int keyboardFd_ = -1;
  std::function<int64_t()> keyboardDeadline_;
  std::function<void()> beforeSleep_;
  std::function<bool()> stopRequested_ = StopRequested;
};

}  // namespace vantrel
