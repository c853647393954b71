#pragma once
// The orderly end of a call.

#include <string_view>

namespace vantrel {

struct Kit;

// Ends the call: the farewell lines when `mode` is "Y" (in any case), the
// drop file written back, the line released; then the program ends with exit
// code 0 (by throwing DoorEnd). Never returns.
[[noreturn]] void DoorExit(Kit& kit, std::string_view mode);

// The carrier dropped: a notice on the local screen, then DoorExit "N".
// Only the first entry counts; never returns.
[[noreturn]] void CarrierLost(Kit& kit);

}  // namespace vantrel
