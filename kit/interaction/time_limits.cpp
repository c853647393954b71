#include "kit/interaction/time_limits.h"

#include "kit/display/console.h"
#include "kit/display/print_at.h"
#include "kit/kit.h"
#include "kit/lifecycle/door_exit.h"

namespace vantrel {
namespace {

bool InRefreshWindow(int32_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

}  // namespace

void ComputeTimeLeft(Kit& kit) {
  CallState& c = kit.call;
  Num now = MinuteOfDay(kit.io.clock.Now());
  c.minutesInDoor = MinutesSince(now, c.doorStartMinute);
  c.minutesUsed = MinutesSince(now, Clamp16(c.logonMinute));
  c.minutesLeft = Clamp16(c.minutesLeftAtStart) - c.sysopTimeAdjust - c.minutesInDoor;
  if (c.minutesLeft < 1) c.minutesLeft = 0;
}

bool TimeRunOut(const Kit& kit) {
  return kit.call.minutesLeft < 2;
}

int32_t CheckLimits(Kit& kit) {
  int32_t now = SecondsOfDay(kit.io.clock.Now());
  int32_t& last = kit.input.lastActivity;
  if (last < 1) last = now;
  int32_t idle = SecondsSince(now, last);

  if (idle > kIdleLimitSeconds) {
    NewLines(kit, 2);
    std::string message = "Keyboard timeout after " + std::to_string(kIdleLimitSeconds / 60) + "." +
                          std::to_string((kIdleLimitSeconds % 60) * 100 / 60 / 10) +
                          " minutes . . .";
    PrintAt(kit, message, 12, 0, 0, 1, 0, 0, 1, 1);
    Delay(kit, 3);
    DoorExit(kit, "Y");
  }
  if (TimeRunOut(kit)) {
    NewLines(kit, 1);
    PrintAt(kit, "Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1);
    DoorExit(kit, "Y");
  }

  kit.io.screen.SetCursor(kit.display.curRow < 1 ? 1 : kit.display.curRow,
                          kit.display.curCol < 1 ? 1 : kit.display.curCol);
  if (InRefreshWindow(idle) && !(kit.call.localMode != 0 && kit.call.connectBaud == "LOCAL")) {
    // The close-and-reopen of the serial port must not count as a hang-up.
    kit.life.carrierEventArmed = false;
    if (kit.io.line.Reinitialise()) Delay(kit, 2);
    if (kit.io.line.CarrierLost()) CarrierLost(kit);
    kit.life.carrierEventArmed = true;
    kit.call.localMode = 0;
    now = SecondsOfDay(kit.io.clock.Now());
  }
  return now;
}

int32_t NextLimitSecond(const Kit& kit, int32_t now) {
  int32_t last = kit.input.lastActivity < 1 ? now : kit.input.lastActivity;
  int32_t idle = SecondsSince(now, last);
  int32_t best = kIdleLimitSeconds + 1 - idle;
  for (int32_t mark : {50, 110})
    if (idle < mark && mark - idle < best) best = mark - idle;
  if (best < 0) best = 0;
  return (now + best) % 86400;
}

}  // namespace vantrel
