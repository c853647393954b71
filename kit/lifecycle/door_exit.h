#pragma once
// The orderly end of a call, as RunCall carries it out.

#include "kit/call_end.h"

namespace vantrel {

struct Kit;

// The farewell lines when `mode` is kShow ("Returning you to DOS" on the
// local screen for a local call instead), the drop file written back (a
// failure to write it is trapped as PUTSYS), the line released.
void CloseCall(Kit& kit, FarewellMode mode);

// The carrier-loss notice on the local screen, when the local display is on.
void ShowCarrierLost(Kit& kit);

}  // namespace vantrel
