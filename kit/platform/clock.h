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
// Seconds from `then` to `now`, both seconds of the day; a difference
// across midnight has a day added.
inline int32_t SecondsSince(int32_t now, int32_t then) {
  int32_t d = now - then;
  return d < 0 ? d + 86400 : d;
}
// Minutes since midnight.
inline int MinuteOfDay(const WallTime& t) {
  return t.hour * 60 + t.minute;
}
// Minutes from `then` to `now`, both minutes of the day; a difference
// across midnight has a day added.
inline int64_t MinutesSince(int64_t now, int64_t then) {
  int64_t d = now - then;
  return d < 0 ? d + 1440 : d;
}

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
  virtual WallTime Now() = 0;
  // Milliseconds on a clock that never jumps.
  virtual int64_t MonotonicMs() = 0;
  // Sleeps in the kernel until MonotonicMs() reaches `deadline`, or until a
  // source named in `wake` has input, or the line hangs up. May return early.
  virtual void WaitUntil(int64_t deadline, unsigned wake) = 0;
  // The same for `ms` milliseconds from now; a clock that can sleep for a
  // span without reading the time first does so.
  virtual void WaitFor(int64_t ms, unsigned wake) { WaitUntil(MonotonicMs() + ms, wake); }
};

}  // namespace vantrel
