// Marked-up text from outside (question files, names, display lines): the
// converter and the prefix stripper never crash, and the plain form is never
// longer than the text. The first byte picks the colours, the second the
// switches.

#include "kit/display/markup.h"
#include "kit/dropfiles/call_state.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int fg = data[0] & 31, bg = (data[0] >> 5) & 7;
  uint8_t flags = data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  CallState call;
  call.ansiDetected = flags & 1;
  call.colorGraphics = flags & 2;
  ConvertedText out = ConvertMarkup(call, text, fg, bg, flags & 4 ? 1 : 0, flags & 8);
  fuzzing::Require(out.plain.size() <= text.size(), "the plain form is no longer than the text");
  std::string stripped(text);
  StripPrefixes(stripped, 1 + (flags >> 4));
  fuzzing::Require(stripped.size() <= text.size(), "stripping never adds");
  return 0;
}
