#pragma once
// The time allowance and the keyboard idle limit.

#include <cstdint>

namespace vantrel {

struct Kit;

// The idle limit in seconds: more than this without a key ends the call.
constexpr int32_t kIdleLimitSeconds = 300;

// Recomputes minutesInDoor, minutesUsed and minutesLeft from the clock.
void ComputeTimeLeft(Kit& kit);

// True when the minutes left (as last computed) end the call: fewer than 2.
bool TimeRunOut(const Kit& kit);

// Ends the call when the keyboard has been idle too long or the time is up;
// refreshes the serial line in long idle stretches. Returns when the call
// goes on, with the second of the day it has checked against (read again
// after a refresh, which takes seconds), so that its caller need not read
// the clock once more.
int32_t CheckLimits(Kit& kit);

// Seconds of the day at which CheckLimits next has something to do, given
// the current second of the day: the idle limit or a port refresh.
int32_t NextLimitSecond(const Kit& kit, int32_t now);

}  // namespace vantrel
