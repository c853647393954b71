#pragma once
// The display-file viewer: a text file shown unchanged on both screens (its
// colours are the ANSI sequences stored in it), a page of 21 lines at a time.

#include <string>

namespace vantrel {

struct Kit;

// Shows the file up to its first Ctrl-Z (blanks around the name are
// trimmed); pauseAfter 1 waits for a key at the end. A missing file gives a short notice instead.
void ShowFile(Kit& kit, const std::string& fileName, int pauseAfter);

// True when the text moves the cursor around (ESC [ A, B, C, D or S without
// a count, in either case): such a file is sent in one piece, never paged.
bool IsAnimated(const std::string& text);

}  // namespace vantrel
