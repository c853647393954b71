#pragma once
// Sending to the caller's line on behalf of the kit. A send that finds the
// carrier gone raises the carrier-loss event once start-up has armed it:
// the call ends through CarrierLost.

#include <string_view>

namespace vantrel {

struct Kit;

// ComSendString: sends the bytes unless the call is local.
void ComSendString(Kit& kit, std::string_view bytes);

// The carrier-loss event: ends the call through CarrierLost when it is armed
// and the line has lost its carrier (or the program was asked to stop).
void CheckCarrierEvent(Kit& kit);

}  // namespace vantrel
