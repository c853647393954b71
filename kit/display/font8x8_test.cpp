#include "kit/display/font8x8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vantrel {
namespace {

bool IsBlank(const std::array<uint8_t, 8>& glyph) {
  for (uint8_t row : glyph) {
    if (row != 0) return false;
  }
  return true;
}

// The text as BigText lays it out: eight columns per character, '#' for a lit
// pixel and ' ' for a clear one.
std::vector<std::string> Render(std::string_view text) {
  std::vector<std::string> rows(8);
  for (int g = 0; g < 8; ++g) {
    for (char ch : text) {
      const uint8_t bits = Glyph8x8(static_cast<unsigned char>(ch))[g];
      for (int b = 7; b >= 0; --b) rows[g] += (bits >> b & 1) ? '#' : ' ';
    }
  }
  return rows;
}

TEST(Font8x8, EveryPrintableCharacterAndTheHouseHaveAGlyph) {
  EXPECT_TRUE(IsBlank(Glyph8x8(' ')));
  for (int ch = 33; ch <= 127; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_FALSE(IsBlank(Glyph8x8(static_cast<unsigned char>(ch))));
  }
}

TEST(Font8x8, CharactersOutsideTheFontAreBlank) {
  for (int ch : {0, 1, 31, 128, 219, 255}) {
    SCOPED_TRACE(ch);
    EXPECT_TRUE(IsBlank(Glyph8x8(static_cast<unsigned char>(ch))));
  }
}

// Catches a glyph pasted twice: capitals differ from small letters, 0 from O,
// 1 from l and I.
TEST(Font8x8, NoTwoCharactersShareAGlyph) {
  for (int a = 32; a <= 127; ++a) {
    for (int b = a + 1; b <= 127; ++b) {
      EXPECT_NE(Glyph8x8(static_cast<unsigned char>(a)), Glyph8x8(static_cast<unsigned char>(b)))
          << "characters " << a << " and " << b;
    }
  }
}

// Everything stands on row 6; only descenders reach row 7, so a glyph drawn
// one row too low shows up here.
TEST(Font8x8, OnlyDescendersUseTheBottomRow) {
  constexpr std::string_view kDescenders = ",;_gjpqy";
  for (int ch = 32; ch <= 127; ++ch) {
    SCOPED_TRACE(ch);
    const bool descends = kDescenders.find(static_cast<char>(ch)) != std::string_view::npos;
    EXPECT_EQ(Glyph8x8(static_cast<unsigned char>(ch))[7] != 0, descends);
  }
}

// The banner of the local error screens, as the sysop sees it.
TEST(Font8x8, ErrorBannerLooksLikeThis) {
  const std::vector<std::string> expected = {
      "####### ######  ######   #####  ######    ##    ",
      "##      ##   ## ##   ## ##   ## ##   ##   ##    ",
      "##      ##   ## ##   ## ##   ## ##   ##   ##    ",
      "######  ######  ######  ##   ## ######    ##    ",
      "##      ## ##   ## ##   ##   ## ## ##     ##    ",
      "##      ##  ##  ##  ##  ##   ## ##  ##          ",
      "####### ##   ## ##   ##  #####  ##   ##   ##    ",
      "                                                ",
  };
  EXPECT_EQ(Render("ERROR!"), expected);
}

}  // namespace
}  // namespace vantrel
