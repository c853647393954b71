#include "kit/display/clear.h"

#include <gtest/gtest.h>

#include "kit/display/print_at.h"
#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::FakeKit;
using testing::StartedNow;
const std::string E = "\x1b";

TEST(ClearScreenTest, RedrawsTheStatusRowsLocallyOnly) {
  FakeKit f;
  StartedNow(f);
  PrintAt(f.kit, "text", {.row = 5, .col = 10});
  f.line.TakeSent();
  ClearScreen(f.kit, 0);
  EXPECT_EQ(f.line.Sent(), E + "[1;37;40m" + E + "[2J");
  EXPECT_EQ(f.screen.RowText(5), std::string(80, ' '));
  EXPECT_EQ(f.screen.RowText(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(f.screen.CursorRow(), 1);
  EXPECT_EQ(f.screen.CursorCol(), 1);

  f.kit.call.screenDisplay = false;  // display off: the caller's screen only
  f.screen.PutCell(5, 1, 'x', 7);
  ClearScreen(f.kit, 0);
  EXPECT_EQ(f.screen.At(5, 1).ch, 'x');
}

TEST(ClrEolTest, TheEraseGoesOutWithoutAnsiToo) {
  FakeKit f;
  StartedNow(f);
  f.kit.call.ansiDetected = false;
  ClrEol(f.kit, 19, 35, 0);
  EXPECT_EQ(f.line.Sent(), E + "[1;37;40m" + E + "[0K");
  ClrEol(f.kit, 23, 80, 0);
  EXPECT_EQ(f.kit.display.curRow, 23);
  EXPECT_EQ(f.kit.display.curCol, 80);
}

TEST(SaveScreenTest, TakesAllTwentyFiveRowsCharacterLowAttributeHigh) {
  FakeKit f;
  f.screen.PutCell(1, 1, 'A', 0x1E);
  f.screen.PutCell(24, 1, 'S', 0x70);
  f.screen.PutCell(25, 80, 'Z', 0x8C);
  ScreenBuffer buffer{};
  SaveScreen(f.kit, buffer);
  EXPECT_EQ(buffer[0], 'A' | 0x1E << 8);
  EXPECT_EQ(buffer[1840], 'S' | 0x70 << 8);  // cell 1841, row 24 column 1
  EXPECT_EQ(buffer[1999], 'Z' | 0x8C << 8);
}

}  // namespace
}  // namespace vantrel
