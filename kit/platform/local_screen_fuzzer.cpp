// Bytes for the local screen's console device from outside (display files,
// the caller's echoed text): the ANSI interpreter never crashes, keeps the
// cursor on the screen, and draws the same screen whether the bytes come in
// one write or split into small ones, as a serial line delivers them. The
// first byte sets the piece size and the text window.

#include "kit/platform/local_screen.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  size_t piece = 1 + (data[0] & 7);
  int top = 1 + ((data[0] >> 3) & 3), bottom = (data[0] & 0x20) ? 23 : 25;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  LocalScreen whole, split;
  whole.SetWindow(top, bottom);
  split.SetWindow(top, bottom);
  whole.Write(bytes);
  for (size_t at = 0; at < bytes.size(); at += piece) split.Write(bytes.substr(at, piece));
  fuzzing::Require(whole.CursorRow() >= 1 && whole.CursorRow() <= LocalScreen::kRows &&
                       whole.CursorCol() >= 1 && whole.CursorCol() <= LocalScreen::kCols,
                   "cursor on the screen");
  fuzzing::Require(whole.CursorRow() == split.CursorRow() && whole.CursorCol() == split.CursorCol(),
                   "same cursor after split writes");
  for (int r = 1; r <= LocalScreen::kRows; ++r)
    for (int c = 1; c <= LocalScreen::kCols; ++c)
      fuzzing::Require(whole.At(r, c) == split.At(r, c), "same cells after split writes");
  fuzzing::Require(whole.Attr() == split.Attr(), "same colour after split writes");
  return 0;
}
