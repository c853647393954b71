#pragma once
// The call record as JSON, for the sysop's check of a setup (--dump-call).

#include <string>

#include "kit/dropfiles/call_state.h"

namespace vantrel {

// One JSON object of every field of the call record by its field name:
// numbers as JSON numbers, texts translated from code page 437 to UTF-8. The
// password is always shown as "***" and the raw PCBoard records are left out.
std::string CallStateJson(const CallState& call);

}  // namespace vantrel
