#pragma once
// PC colour numbers to ANSI select-graphic-rendition sequences.

#include <string>
#include <string_view>

#include "kit/platform/colors.h"

namespace vantrel {

struct CallState;

// The foreground part (ESC plus "[i;3x;") and the background part ("4xm") of
// the colour sequence for fg on bg; joined they are exactly 10 characters.
// With colour mode off (colorGraphics false) every pair gives white on black.
struct AnsiColorParts {
  std::string fg, bg;
  std::string Joined() const { return fg + bg; }
};
AnsiColorParts AnsiColor(const CallState& call, int fg, int bg);
// The same, as one 10-character sequence.
std::string AnsiColorSeq(const CallState& call, int fg, int bg);
// Appends that sequence to `out` (for output built in one buffer).
void AppendAnsiColorSeq(std::string& out, const CallState& call, int fg, int bg);
// The reset "ESC [0m" followed by that sequence, 14 characters in one piece.
std::string_view ResetAndAnsiColorSeq(const CallState& call, int fg, int bg);

}  // namespace vantrel
