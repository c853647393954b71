#include "kit/display/delay.h"

#include "kit/display/com.h"
#include "kit/kit.h"

namespace vantrel {

void Delay(Kit& kit, unsigned seconds) {
  if (seconds == 0) return;
  int64_t deadline = kit.io.clock.MonotonicMs() + DelayMs(seconds);
  kit.io.renderer.Present(kit.io.screen);
  while (kit.io.clock.MonotonicMs() < deadline) {
    // A hang-up ends the call at once rather than after the delay; once the
    // call is ending, the delay is a plain sleep.
    bool watch = kit.life.carrierEventArmed && !kit.life.ending;
    kit.io.clock.WaitUntil(deadline, watch ? kWakeOnHangup : kWakeNone);
    CheckCarrierEvent(kit);
  }
}

}  // namespace vantrel
