#include "kit/interaction/time_limits.h"

#include <algorithm>

#include "kit/call_end.h"
#include "kit/display/delay.h"
#include "kit/display/print_at.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

bool InRefreshWindow(int64_t idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

int64_t LastActivityOr(const Kit& kit, int64_t nowMs) {
  return kit.input.lastActivityMs == kNoActivity ? nowMs : kit.input.lastActivityMs;
}

}  // namespace

void CheckLimits(Kit& kit) {
  ClockReading now = kit.io.clock.Read();
  int64_t& last = kit.input.lastActivityMs;
  if (last == kNoActivity) last = now.ms;
  int64_t idle = SecondsBetween(last, now.ms);

  if (idle > kIdleLimitSeconds) {
    NewLines(kit, 2);
    std::string message = "Keyboard timeout after " + std::to_string(kIdleLimitSeconds / 60) + "." +
                          std::to_string((kIdleLimitSeconds % 60) * 100 / 60 / 10) +
                          " minutes . . .";
    PrintAt(kit, message, {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    Delay(kit, 3);
    EndCall(kit, CallEnd{.reason = EndReason::kIdle});
  }
  if (TimeRunOut(kit)) {
    NewLines(kit, 1);
    PrintAt(kit, "Sorry, but your time has expired!",
            {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    EndCall(kit, CallEnd{.reason = EndReason::kTimeUp});
  }

  kit.io.screen.SetCursor(kit.display.curRow < 1 ? 1 : kit.display.curRow,
                          kit.display.curCol < 1 ? 1 : kit.display.curCol);
  if (InRefreshWindow(idle) && !(kit.call.localMode && kit.call.connectBaud == "LOCAL")) {
    // The close-and-reopen of the serial port must not count as a hang-up.
    kit.life.carrierEventArmed = false;
    if (kit.io.line.Reinitialise()) Delay(kit, 2);
    if (kit.io.line.CarrierLost()) CarrierLost(kit);
    kit.life.carrierEventArmed = true;
    kit.call.localMode = false;
  }
}

int64_t NextLimitMs(const Kit& kit, int64_t nowMs) {
  int64_t last = LastActivityOr(kit, nowMs);
  int64_t idle = SecondsBetween(last, nowMs);
  int64_t next = last + (kIdleLimitSeconds + 1) * 1000LL;
  for (int64_t mark : {50, 110})
    if (idle < mark) next = std::min(next, last + mark * 1000);
  return std::max(next, nowMs);
}

}  // namespace vantrel
