#pragma once
// Redraws a saved screen on both sides.

#include "kit/display/clear.h"

namespace vantrel {

struct Kit;

// Clears both screens and redraws rows 1-23 of the buffer through positioned
// output, in runs of equal colour; rows 24 and 25 are left to the status line.
void RestoreScreen(Kit& kit, const ScreenBuffer& buffer);

}  // namespace vantrel
