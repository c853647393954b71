#include "kit/interaction/restore_screen.h"

#include <gtest/gtest.h>

#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::Count;
using testing::KitTest;
using RestoreScreenTest = KitTest;

void Put(ScreenBuffer& b, int row, int col, const std::string& text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    b[(row - 1) * 80 + (col - 1) + i] =
        static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attr << 8);
}

TEST_F(RestoreScreenTest, RedrawsRows1To23OnTheCallersScreenInTheirColors) {
  ScreenBuffer saved;
  saved.fill(' ' | 0x07 << 8);
  Put(saved, 1, 1, "Hi ", 0x0F);
  Put(saved, 1, 4, "~x~", 0x1E);  // markup characters stay as they were
  Put(saved, 2, 1, "B", 0x8C);    // blinking light red
  Put(saved, 23, 80, "!", 0x0F);
  Put(saved, 24, 1, "STATUS", 0x70);
  RestoreScreen(f.kit, saved);

  const std::string& sent = f.line.Sent();
  EXPECT_EQ(Count(sent, "\r\n"), 22);  // a line end after rows 1-22, none after row 23
  LocalScreen caller = CallerScreen(sent);
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      uint16_t cell = saved[(row - 1) * 80 + (col - 1)];
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      ASSERT_EQ(caller.At(row, col).ch, cell & 0xFF);
      ASSERT_EQ(caller.At(row, col).attr, cell >> 8);
    }
  }
  EXPECT_EQ(caller.RowText(24), std::string(80, ' '));  // the status rows are not redrawn
}

TEST_F(RestoreScreenTest, MarkupCharactersInSavedCellsComeBackInTheirOwnColumns) {
  // Markup pairs and their "*" and "%" prefixes, in runs of one colour with
  // more text after them on the row.
  ScreenBuffer saved;
  saved.fill(' ' | 0x07 << 8);
  Put(saved, 3, 1, "Save 50%|off| now", 0x0E);
  Put(saved, 3, 18, " *~b~ %{c{ *%^d^ %*`e` *", 0x0B);
  Put(saved, 3, 42, "@f@ end", 0x0C);
  Put(saved, 4, 75, "*%}x}", 0x0F);  // up to column 80
  Put(saved, 5, 1, "here", 0x0F);
  struct Case {
    const char* name;
    bool ansi, color;
  } cases[] = {
      {"ANSI in colour", true, true},
      {"ANSI without colour", true, false},
      {"no ANSI", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testing::FakeKit g;
    testing::StartedNow(g);
    g.kit.call.ansiDetected = k.ansi;
    g.kit.call.colorGraphics = k.color;
    RestoreScreen(g.kit, saved);
    std::string sent = g.line.Sent();
    if (!k.ansi)
      sent = sent.substr(sent.find('\f') + 1);  // a plain terminal starts on a clear page
    LocalScreen caller = CallerScreen(sent);
    for (int row = 1; row <= 23; ++row) {
      std::string want;
      for (int col = 1; col <= 80; ++col)
        want += static_cast<char>(saved[(row - 1) * 80 + (col - 1)] & 0xFF);
      SCOPED_TRACE(row);
      EXPECT_EQ(g.screen.RowText(row), want);
      EXPECT_EQ(caller.RowText(row), want);
    }
    if (k.color) {
      EXPECT_EQ(g.screen.At(3, 42).attr, 0x0C);
      EXPECT_EQ(caller.At(3, 42).attr, 0x0C);
    }
  }
}

}  // namespace
}  // namespace vantrel
