#include "kit/display/console.h"

#include "kit/display/com.h"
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

uint8_t MakeAttr(int fg, int bg) {
  return static_cast<uint8_t>(((fg & 16) * 8 + (bg & 15) * 16 + (fg & 15)) & 0xFF);
}

std::pair<int, int> SplitAttr(uint8_t attribute) {
  int fg = (attribute & 15) + ((attribute & 0x80) ? 16 : 0);
  int bg = (attribute / 16) & 7;
  return {fg, bg};
}

std::pair<int, int> LocalBackspace(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  int row = s.CursorRow(), col = s.CursorCol();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = 80;
  }
  s.SetCursor(row, col);
  s.PutText(" ");
  return {row, col};
}

void Delay(Kit& kit, unsigned seconds) {
  if (seconds == 0) return;
  int64_t deadline = kit.io.clock.MonotonicMs() + DelayMs(seconds);
  kit.io.renderer.Present(kit.io.screen);
  while (kit.io.clock.MonotonicMs() < deadline) {
    // A hang-up ends the call at once rather than after the delay; once the
    // call is ending, the delay is a plain sleep.
    bool watch = kit.life.carrierEventArmed && !kit.life.ending;
    kit.io.clock.WaitUntil(deadline, watch ? kWakeOnHangup : kWakeNone);
    CheckCarrierEvent(kit);
  }
}

std::pair<int, int> DosVersion(Kit& kit) {
  auto v = kit.io.system.Version();
  if (v.first == 0) v.first = 1;
  return v;
}

}  // namespace vantrel
