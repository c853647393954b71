#pragma once
// The time allowance and the keyboard idle limit. Both count on the
// monotonic clock, so a step of the wall clock (daylight saving, NTP, the
// sysop setting the time) neither ends a call nor gives it time; the times
// shown stay the local ones.

#include <cstdint>

#include "kit/call_time.h"
#include "kit/dropfiles/call_state.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct Kit;

// The idle limit in seconds: more than this without a key ends the call.
constexpr int32_t kIdleLimitSeconds = 300;

// Whole seconds from monotonic time `thenMs` to `nowMs`, never negative.
inline int64_t SecondsBetween(int64_t thenMs, int64_t nowMs) {
  return nowMs > thenMs ? (nowMs - thenMs) / 1000 : 0;
}

// Ends the call when the keyboard has been idle too long or the time is up;
// refreshes the serial line in long idle stretches. Returns when the call
// goes on.
void CheckLimits(Kit& kit);

// The monotonic time at which CheckLimits next has something to do, given
// the monotonic time now: the idle limit or a port refresh.
int64_t NextLimitMs(const Kit& kit, int64_t nowMs);

}  // namespace vantrel
