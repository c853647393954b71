#include "kit/display/big_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;

TEST(BigText, DrawsEachGlyphEightColumnsOnWithTheFillCharacter) {
  // "QI" from row 8, column 20: each letter is an 8 x 8 cell of the font.
  const char* const kDrawn[8] = {
      ".#####..######..",  //
      "##...##...##....",  //
      "##...##...##....",  //
      "##...##...##....",  //
      "##.#.##...##....",  //
      "##..##....##....",  //
      ".###.##.######..",  //
      "................",  //
  };
  FakeKit f;
  BigText(f.kit, "QI", "#", 8, 20, 0x4F);
  for (int r = 0; r < 8; ++r) {
    SCOPED_TRACE("glyph row " + std::to_string(r));
    for (int c = 0; c < 16; ++c) {
      const auto& cell = f.screen.At(8 + r, 20 + c);
      if (kDrawn[r][c] == '#') {
        EXPECT_EQ(cell.ch, '#') << "column " << 20 + c;
        EXPECT_EQ(cell.attr, 0x4F) << "column " << 20 + c;
      } else {
        EXPECT_EQ(cell.ch, ' ') << "column " << 20 + c;
      }
    }
  }
  EXPECT_EQ(f.screen.RowText(7).find('#'), std::string::npos);
  EXPECT_EQ(f.screen.RowText(16).find('#'), std::string::npos);
  // Without a fill character the letters are drawn in solid blocks.
  BigText(f.kit, "I", "", 1, 1, 7);
  EXPECT_EQ(f.screen.RowText(1).substr(0, 8), std::string(6, '\xdb') + "  ");
}

}  // namespace
}  // namespace vantrel
