#pragma once
// Delay: the kit's pause of whole seconds, counted in ticks of the PC timer.

#include <cstdint>

namespace vantrel {

struct Kit;

// Waits whole seconds, each 18 ticks of the PC timer (about 0.99 s), sleeping
// in the kernel. Input that arrives meanwhile is kept. A hang-up ends the call.
void Delay(Kit& kit, unsigned seconds);
// Milliseconds of `seconds` counted as 18 ticks of the PC timer each.
constexpr int64_t DelayMs(unsigned seconds) {
  return static_cast<int64_t>(seconds) * 18 * 10000 / 182;
}

}  // namespace vantrel
