#pragma once
// Positioned text output: the one way of writing text for the caller. Text
// lands at a row and column (or the tracked cursor) in colour, on the local
// screen when the local display is on and on the line unless the call is
// local. Rows 1-23 are the text area; 24 and 25 belong to the sysop.

#include <string_view>

#include "kit/display/ansi_color.h"

namespace vantrel {

struct Kit;

enum class CaseMode { kAsIs, kUpper, kLower };

// How PrintAt writes its text.
struct PrintOptions {
  int fg = kWhite;
  int bg = kBlack;
  bool blink = false;
  bool beep = false;  // a bell to the caller after the text
  int row = 0;        // 0 keeps the tracked row
  int col = 0;        // 0 keeps the tracked column
  bool newLine = false;
  bool centre = false;  // centres texts of up to 80 plain characters
  CaseMode caseMode = CaseMode::kAsIs;
};

// Writes `text` (with its colour markup) for the caller and on the local
// screen, as `options` say: PrintAt(kit, text, {.fg = kLightRed, .newLine = true}).
void PrintAt(Kit& kit, std::string_view text, const PrintOptions& options = {});

// Moves both screens down `count` lines; below 1 does nothing.
void NewLines(Kit& kit, int count);

// Moves both cursors to a position without writing: PrintAt of an empty text.
inline void MoveTo(Kit& kit, int row, int col) {
  PrintAt(kit, "", {.row = row, .col = col});
}

}  // namespace vantrel
