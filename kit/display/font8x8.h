#pragma once
// The kit's own 8 x 8 bitmap font, the stand-in for the PC BIOS font that
// BigText draws its block letters from on the local screen.

#include <array>
#include <cstdint>

namespace vantrel {

// The 8 rows of the glyph for `ch`, top row first, bit 7 the leftmost pixel.
// Characters outside 32-127 give a blank glyph. Glyphs are at most 7 pixels
// wide (bit 0 is always clear, the gap between letters), stand on row 6 and
// use row 7 only for descenders.
const std::array<uint8_t, 8>& Glyph8x8(unsigned char ch);

}  // namespace vantrel
