#pragma once
// The local error screens of start-up, shutdown and the error trap.

#include <string_view>

namespace vantrel {

struct Kit;

// The large blinking "ERROR!" of "#" at row 8, column 20, white on red.
void ErrorBanner(Kit& kit);

// Bell, cleared local screen, the banner and `message` at row 20, column 20.
void ErrorScreen(Kit& kit, std::string_view message);

// Waits `seconds`, or less when the sysop presses a key.
void WaitForKey(Kit& kit, unsigned seconds);

}  // namespace vantrel
