#pragma once
// The PC's text attribute byte: foreground, background and blink in one.

#include <cstdint>
#include <utility>

namespace vantrel {

// Foreground 0-31 (16 and up blink) and background to a PC attribute byte.
uint8_t MakeAttr(int fg, int bg);
// Attribute byte to foreground 0-31 (blink as + 16) and background 0-7.
std::pair<int, int> SplitAttr(uint8_t attribute);

}  // namespace vantrel
