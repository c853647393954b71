#pragma once
// Text shown exactly as it stands: what the caller typed, or a saved screen.

#include <string_view>

namespace vantrel {

struct Kit;

// PrintAt of `text` at the tracked position with the raw flag, markup
// characters shown as they are and each counted for one column; new line as
// for PrintAt.
void PrintRaw(Kit& kit, std::string_view text, int fg, int bg, bool blink, bool newLine);

}  // namespace vantrel
