#pragma once
// Block-letter banners on the local screen, in the kit's 8 x 8 font.

#include <cstdint>
#include <string_view>

namespace vantrel {

struct Kit;

// Draws `text` in 8 x 8 block letters on the local screen with the first
// character of `fill` (a full block when empty) in `attribute`.
void BigText(Kit& kit, std::string_view text, std::string_view fill, int row, int col,
             uint8_t attribute);

}  // namespace vantrel
