#pragma once
// The one place a call ends.

#include <functional>

namespace vantrel {

struct Kit;

// Plays the call and carries out its end, whatever raised it (EndCall,
// kit/call_end.h): the orderly ends show the farewell where asked and write
// the drop file back; a carrier loss notes it on the local screen and writes
// back; a failure shows the error screen and logs it, with nothing written
// back; start-up that found no call leaves its screen as it is. The line is
// released on every path. A failure while writing back is carried out as a
// failure. An exception of the standard library that escapes `play` (none
// should) is a failure too. Returns the program's exit code, 0.
int RunCall(Kit& kit, const std::function<void(Kit&)>& play);

}  // namespace vantrel
