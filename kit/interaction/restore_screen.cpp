#include "kit/interaction/restore_screen.h"

#include <string>

#include "kit/display/attribute.h"
#include "kit/display/print_at.h"
#include "kit/interaction/print_raw.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

struct CellColor {
  int fg, bg, blink;
  bool operator==(const CellColor&) const = default;
};

CellColor ColorOf(uint16_t cell) {
  auto [fg, bg] = SplitAttr(static_cast<uint8_t>(cell >> 8));
  return {fg & 15, bg, fg >= 16 ? 1 : 0};
}

}  // namespace

void RestoreScreen(Kit& kit, const ScreenBuffer& buffer) {
  ClearScreen(kit, 0);
  CellColor previous = ColorOf(buffer[0]);
  std::string run;
  // The saved characters are shown as they were, each in its own column.
  auto print = [&](const std::string& text, const CellColor& c, int newLine) {
    PrintRaw(kit, text, c.fg, c.bg, c.blink, newLine);
  };
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      uint16_t cell = buffer[(row - 1) * 80 + (col - 1)];
      CellColor color = ColorOf(cell);
      char ch = static_cast<char>(cell & 0xFF);
      if (color == previous) {
        run += ch;
      } else {
        if (!run.empty()) print(run, previous, 0);
        print(std::string(1, ch), color, 0);
        run.clear();
      }
      previous = color;
    }
    print(run, previous, row < 23 ? 1 : 0);
    run.clear();
  }
}

}  // namespace vantrel
