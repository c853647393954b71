#pragma once
// The time allowance and the keyboard idle limit. Both count on the
// monotonic clock, so a step of the wall clock (daylight saving, NTP, the
// sysop setting the time) neither ends a call nor gives it time; the times
// shown stay the local ones.

#include <cstdint>

#include "kit/dropfiles/call_state.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct Kit;

// The idle limit in seconds: more than this without a key ends the call.
constexpr int32_t kIdleLimitSeconds = 300;

// Starts the door's time figures at `now`: its start minute of the clock and
// where that minute began on the monotonic clock, and the idle time.
void StartDoorClock(Kit& kit, const ClockReading& now);

// Minutes the door has run at monotonic time `ms`: the clock minutes turned
// since its start minute, counted on the monotonic clock.
Num MinutesInDoorAt(const Kit& kit, int64_t ms);

// Recomputes minutesInDoor, minutesUsed and minutesLeft from the clock.
void ComputeTimeLeft(Kit& kit);

// True when the minutes left (as last computed) end the call: fewer than 2.
bool TimeRunOut(const Kit& kit);

// Whole seconds from monotonic time `thenMs` to `nowMs`, never negative.
inline int64_t SecondsBetween(int64_t thenMs, int64_t nowMs) {
  return nowMs > thenMs ? (nowMs - thenMs) / 1000 : 0;
}

// Ends the call when the keyboard has been idle too long or the time is up;
// refreshes the serial line in long idle stretches. Returns when the call
// goes on, with the clock reading it has checked against (read again after
// a refresh, which takes seconds), so that its caller need not read the
// clock once more.
ClockReading CheckLimits(Kit& kit);

// The monotonic time at which CheckLimits next has something to do, given
// the monotonic time now: the idle limit or a port refresh.
int64_t NextLimitMs(const Kit& kit, int64_t nowMs);

}  // namespace vantrel
