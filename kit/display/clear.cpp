#include "kit/display/clear.h"

#include "kit/display/ansi_color.h"
#include "kit/display/com.h"
#include "kit/display/print_at.h"
#include "kit/display/status_line.h"
#include "kit/kit.h"

namespace vantrel {

void ClearScreen(Kit& kit, int background) {
  kit.display.curRow = 1;
  kit.display.curCol = 1;
  if (background >= 8 && background <= 15)
    background -= 8;
  else if (background >= 16 && background <= 23)
    background -= 16;
  else if (background >= 24 && background <= 31)
    background -= 24;
  else if (background >= 32)
    background = 0;

  std::string s = AnsiColorSeq(kit.call, 15, background) + "\x1b[2J";
  if (!kit.call.localMode) ComSendString(kit, kit.call.ansiDetected ? s : "\f");
  if (kit.call.screenDisplay) {
    kit.io.screen.SetCursor(1, 1);
    kit.io.screen.Write(s);
    StatusLine(kit);
  }
}

void ClrEol(Kit& kit, int row, int col, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  std::string s = AnsiColorSeq(kit.call, 15, background) + "\x1b[0K";
  if (kit.call.screenDisplay) {
    // On DOS the line end written after this never scrolled the text area;
    // here the console honours the window, so no line end is written.
    kit.io.screen.SetCursor(row, col);
    kit.io.screen.Write(s);
  }
  if (!kit.call.localMode) {
    PrintAt(kit, "", {.fg = kBlack, .row = row, .col = col});
    ComSendString(kit, s);
  }
  PrintAt(kit, "", {.fg = kBlack, .row = kit.display.curRow, .col = kit.display.curCol});
  kit.io.screen.SetCursor(kit.display.curRow, kit.display.curCol);
}

void SaveScreen(Kit& kit, ScreenBuffer& buffer) {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      const LocalScreen::Cell& cell = kit.io.screen.At(r, c);
      buffer[(r - 1) * 80 + (c - 1)] = static_cast<uint16_t>(cell.ch | (cell.attr << 8));
    }
}

}  // namespace vantrel
