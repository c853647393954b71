#include "kit/display/attribute.h"

namespace vantrel {

uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>(((fg & 16) * 8 + (bg & 15) * 16 + (fg & 15)) & 0xFF);
}

std::pair<int, int> SplitAttr(uint8_t attribute) {
  int fg = (attribute & 15) + ((attribute & 0x80) ? 16 : 0);
  int bg = (attribute / 16) & 7;
  return {fg, bg};
}

}  // namespace vantrel
