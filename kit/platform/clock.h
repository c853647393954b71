#pragma once
// The clock: wall time of day and date, a monotonic clock for delays, and the
// one place where the program sleeps.

#include <cstdint>
#include <string>

namespace vantrel {

struct WallTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// "hh:mm:ss", 24-hour clock.
std::string TimeText(const WallTime& t);
// "mm-dd-yyyy".
std::string DateText(const WallTime& t);
// Seconds since midnight.
inline int32_t SecondsOfDay(const WallTime& t) {
  return t.hour * 3600 + t.minute * 60 + t.second;
}
// Minutes since midnight.
inline int MinuteOfDay(const WallTime& t) {
  return t.hour * 60 + t.minute;
}
// Minutes from a log-on at `logon` to `now`, both minutes of the day, read
// the nearer way round the dial: a log-on up to half a day behind is in the
// past (across midnight a day is added), one less than half a day ahead (a
// BBS whose clock runs fast, or that keeps another zone) counts as now, 0.
inline int64_t MinutesSinceLogon(int64_t now, int64_t logon) {
  int64_t d = (now - logon) % 1440;
  if (d < 0) d += 1440;
  return d > 720 ? 0 : d;
}

// Both clocks read together: the local time shown and the monotonic time
// that every span (idle time, time-outs, the call's length) is measured on,
// so that a step of the wall clock (daylight saving, NTP) moves no limit.
struct ClockReading {
  WallTime wall;
  int64_t ms = 0;  // Clock::MonotonicMs()
};

// What may end a wait before its deadline. kWakeOnLine and kWakeOnHangup
// both include a hang-up of the line and a request to stop (SIGHUP,
// SIGTERM); with neither, those are ignored, so a dead line never makes a
// plain sleep return early again and again.
enum WakeOn : unsigned {
  kWakeNone = 0,
  kWakeOnLine = 1,
  kWakeOnKeyboard = 2,
  kWakeOnHangup = 4,
  kWakeOnHangupOnly = kWakeOnHangup,
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day and date: what is shown, never what spans are measured on.
  virtual WallTime Now() = 0;
  // Milliseconds on a clock that never jumps.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps in the kernel until MonotonicMs() reaches `deadline`, or until a
  // source named in `wake` has input, or the line hangs up. May return early.
  virtual void WaitUntil(int64_t deadline, unsigned wake) = 0;

  ClockReading Read() { return {Now(), MonotonicMs()}; }
};

}  // namespace vantrel
