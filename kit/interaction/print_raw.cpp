#include "kit/interaction/print_raw.h"

#include "kit/display/markup.h"
#include "kit/display/print_at.h"
#include "kit/kit.h"

namespace vantrel {

void PrintRaw(Kit& kit, std::string_view text, int fg, int bg, bool blink, bool newLine) {
  auto piece = [&](std::string_view part, bool lineEnd) {
    kit.display.rawNext = true;
    PrintAt(kit, part, {.fg = fg, .bg = bg, .blink = blink, .newLine = lineEnd});
  };
  // Raw output still leaves a "*" or "%" right before a code character, and
  // the code, out of the plain text that moves the column. Such text goes out
  // in pieces split between the two, so every character lands in its column.
  size_t from = 0;
  for (size_t at = 1; at < text.size(); ++at) {
    if ((text[at - 1] == '*' || text[at - 1] == '%') && IsMarkupCode(text[at])) {
      piece(text.substr(from, at - from), 0);
      from = at;
    }
  }
  piece(text.substr(from), newLine);
}

}  // namespace vantrel
