#pragma once
// The kit's inline colour markup. A word between two equal code characters
// is shown in that code's colour:
//   ~ light blue  ` light green  @ light cyan  ^ light red  | light magenta
//   { yellow      } white
// A "*" right before the opening code gives the normal-intensity colour, a
// "%" makes the pair blink; "*%" and "%*" do both.

#include <string>
#include <string_view>

namespace vantrel {

struct CallState;

struct ConvertedText {
  std::string colored;  // ANSI colour sequences around the text
  std::string plain;    // the text with the markup removed
};

bool IsMarkupCode(char c);

// Makes a string that begins with the 10-character colour sequence of colour
// c blink: a dark colour gets "5" for its intensity digit, a bright one gets
// the sequence repeated with "5" in the second copy.
void BlinkMark(std::string& s, int c);

// Deletes prefix-plus-code combinations ("*~", "%*^", ...) from the text,
// scanning from 1-based position `start`.
void StripPrefixes(std::string& text, size_t start);

// The coloured and plain forms of `text` for base colours fg on bg. `raw`
// (the one-shot raw flag of positioned output) skips the pair scan, so typed
// code characters show as typed.
ConvertedText ConvertMarkup(const CallState& call, std::string_view text, int fg, int bg, int blink,
                            bool raw);

}  // namespace vantrel
