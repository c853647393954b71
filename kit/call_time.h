#pragma once
// The call's time figures: minutes in the door, used and left. They count on
// the monotonic clock from the door's start, so a step of the wall clock
// neither gives nor takes time.

#include <cstdint>

#include "kit/dropfiles/call_state.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct Kit;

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

}  // namespace vantrel
