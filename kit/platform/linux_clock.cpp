#include "kit/platform/linux_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "kit/platform/signals.h"

namespace vantrel {
namespace {

constexpr short kHangUp = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

}  // namespace

LinuxClock::LinuxClock() = default;

WallTime LinuxClock::Now() {
  timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  // The kit asks for the time many times a second (every key looks at the
  // limits and the status refresh): the local time of a second is worked
  // out once.
  if (ts.tv_sec != nowSecond_) {
    struct tm tm;
    ::localtime_r(&ts.tv_sec, &tm);
    now_.year = tm.tm_year + 1900;
    now_.month = tm.tm_mon + 1;
    now_.day = tm.tm_mday;
    now_.hour = tm.tm_hour;
    now_.minute = tm.tm_min;
    now_.second = std::min(tm.tm_sec, 59);  // a leap second reads as :59
    nowSecond_ = ts.tv_sec;
  }
  WallTime t = now_;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  return t;
}

int64_t LinuxClock::MonotonicMs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void LinuxClock::SetKeyboard(int fd, std::function<int64_t()> pendingDeadlineMs) {
  keyboardFd_ = fd;
  keyboardDeadline_ = std::move(pendingDeadlineMs);
}

void LinuxClock::WaitUntil(int64_t deadline, unsigned wake) {
  bool wantLine = (wake & kWakeOnLine) != 0;
  bool wantKeyboard = (wake & kWakeOnKeyboard) != 0 && keyboardFd_ >= 0;
  // A plain sleep ignores a stop and a dead line: returning early would
  // only make its caller spin until the deadline.
  bool wantHangup = (wake & (kWakeOnLine | kWakeOnHangup)) != 0;
  if (wantHangup && stopRequested_ && stopRequested_()) return;
  if (line_ && wantHangup && (line_->HangUpSeen() || (wantLine && line_->HasBufferedInput())))
    return;

  if (beforeSleep_) beforeSleep_();

  // Kept between waits, so that a wait allocates nothing.
  std::vector<pollfd>& fds = pollFds_;
  fds.clear();
  if (line_ && wantHangup) line_->AddPollFds(fds, wantLine);
  size_t lineFds = fds.size();
  if (wantKeyboard) fds.push_back({keyboardFd_, POLLIN, 0});

  int64_t until = deadline;
  if (wantKeyboard && keyboardDeadline_) {
    int64_t due = keyboardDeadline_();
    if (due > 0 && due < until) until = due;
  }
  int64_t timeout = std::clamp<int64_t>(until - MonotonicMs(), 0, kMaxSleepMs);
  // A stop that came after the check above is pending: it ends this wait
  // as it starts.
  int ready = PollWithSignals(fds.data(), fds.size(), timeout);
  // The line learns its hang-up (or that it is up) from this poll, so the
  // pass that follows need not ask the kernel again.
  if (line_ && lineFds > 0) line_->NotePoll(fds.data(), lineFds, ready);
  // A closed sysop terminal stays in hang-up for good: stop watching it.
  if (ready > 0 && wantKeyboard && (fds[lineFds].revents & kHangUp)) keyboardFd_ = -1;
}

}  // namespace vantrel
