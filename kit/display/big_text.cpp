#include "kit/display/big_text.h"

#include "kit/display/font8x8.h"
#include "kit/kit.h"

namespace vantrel {

void BigText(Kit& kit, std::string_view text, std::string_view fill, int row, int col,
             uint8_t attribute) {
  if (text.empty()) return;
  uint8_t dot = fill.empty() ? 219 : static_cast<uint8_t>(fill[0]);
  for (int g = 0; g < 8; ++g) {
    for (size_t k = 0; k < text.size(); ++k) {
      uint8_t bits = Glyph8x8(static_cast<unsigned char>(text[k]))[g];
      for (int b = 7; b >= 0; --b) {
        int r = row + g, c = col + 8 * static_cast<int>(k) + (7 - b);
        if ((bits >> b) & 1 && r >= 1 && r <= 25 && c >= 1 && c <= 80)
          kit.io.screen.PutCell(r, c, dot, attribute);
      }
    }
  }
}

}  // namespace vantrel
