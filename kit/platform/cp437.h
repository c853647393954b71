#pragma once
// Code page 437, the PC's character set: what each byte looks like on the
// screen, in Unicode and in plain ASCII, and text conversion to UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// The glyph the PC shows for `byte`, as a Unicode code point: 0 as a blank,
// 1-31 and 127 as the PC's symbols (1 = U+263A, 24 = U+2191), 128-255 as code page 437.
char32_t Cp437Glyph(uint8_t byte);
// A printable ASCII stand-in for that glyph, for a terminal without UTF-8.
char Cp437Ascii(uint8_t byte);
// The glyph of `byte` encoded as UTF-8.
std::string Cp437GlyphUtf8(uint8_t byte);

// Text in code page 437 as UTF-8. Bytes 0-127 are ASCII and stay themselves,
// control codes included: this is for text, not for showing glyphs.
std::string Cp437ToUtf8(std::string_view text);
// The code page 437 byte for a Unicode character: ASCII as itself, others by
// the upper half of the code page; -1 when the code page has no such character.
int UnicodeToCp437(char32_t cp);

// Appends `cp` to `out` in UTF-8.
void AppendUtf8(std::string* out, char32_t cp);

}  // namespace vantrel
