#include "kit/call_time.h"

#include "kit/kit.h"

namespace vantrel {

void StartDoorClock(Kit& kit, const ClockReading& now) {
  CallState& c = kit.call;
  c.doorStartMinute = MinuteOfDay(now.wall);
  c.doorStartMinuteMs = now.ms - (now.wall.second * 1000 + now.wall.millisecond);
  kit.input.lastActivityMs = now.ms;
}

Num MinutesInDoorAt(const Kit& kit, int64_t ms) {
  int64_t run = ms - kit.call.doorStartMinuteMs;
  return run > 0 ? run / 60000 : 0;
}

void ComputeTimeLeft(Kit& kit) {
  CallState& c = kit.call;
  c.minutesInDoor = MinutesInDoorAt(kit, kit.io.clock.MonotonicMs());
  // The minutes before the door are the BBS's clock against the door's at
  // its start; from then on the door's own minutes count.
  c.minutesUsed = MinutesSinceLogon(c.doorStartMinute, Clamp16(c.logonMinute)) + c.minutesInDoor;
  c.minutesLeft = Clamp16(c.minutesLeftAtStart) - c.sysopTimeAdjust - c.minutesInDoor;
  if (c.minutesLeft < 1) c.minutesLeft = 0;
}

bool TimeRunOut(const Kit& kit) {
  return kit.call.minutesLeft < 2;
}

}  // namespace vantrel
