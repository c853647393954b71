#include "kit/platform/cp437.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Cp437, GlyphsOfThePcCharacterSet) {
  struct {
    uint8_t byte;
    char32_t unicode;
    char ascii;
  } cases[] = {
      {0x00, U' ', ' '},      {0x01, U'\u263A', 'o'}, {0x18, U'\u2191', '^'},
      {0x19, U'\u2193', 'v'}, {0x1A, U'\u2192', '>'}, {0x1B, U'\u2190', '<'},
      {'A', U'A', 'A'},       {0x7F, U'\u2302', '^'}, {0x82, U'\u00E9', 'e'},
      {0xC4, U'\u2500', '-'}, {0xCD, U'\u2550', '='}, {0xDB, U'\u2588', '#'},
      {0xE1, U'\u00DF', 'B'}, {0xFF, U'\u00A0', ' '},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(Cp437Glyph(c.byte), c.unicode);
    EXPECT_EQ(Cp437Ascii(c.byte), c.ascii);
  }
  EXPECT_EQ(Cp437GlyphUtf8(0x03), "\u2665");
}

TEST(Cp437, EveryByteHasADistinctGlyphAndAPrintableStandIn) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    char a = Cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F);
    if (b >= 0x80) {
      EXPECT_EQ(UnicodeToCp437(Cp437Glyph(static_cast<uint8_t>(b))), b);
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'x'), 'x');
  EXPECT_EQ(UnicodeToCp437(U'\u00E8'), 0x8A);
  EXPECT_EQ(UnicodeToCp437(U'\u00C0'), -1);  // no capital A grave in the code page
  EXPECT_EQ(UnicodeToCp437(U'\u263A'),
            -1);  // the symbol of byte 1 is never typed as a control code
}

TEST(Cp437, TextToUtf8KeepsControlCodes) {
  EXPECT_EQ(Cp437ToUtf8("A\x01\t\r\n\x1b\x7f"), "A\x01\t\r\n\x1b\x7f");
  EXPECT_EQ(Cp437ToUtf8("caf\x82 \xdb\xc4\xff"), "caf\u00E9 \u2588\u2500\u00A0");
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

}  // namespace
}  // namespace vantrel
