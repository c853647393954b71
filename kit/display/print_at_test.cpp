#include "kit/display/print_at.h"

#include <gtest/gtest.h>

#include "kit/display/clear.h"
#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;
const std::string E = "\x1b";

class PrintAtTest : public ::testing::Test {
 protected:
  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(PrintAtTest, PositionsColorsAndMovesTheTrackedCursor) {
  PrintAt(kit, "Hi ~you~", {.row = 5, .col = 10});
  EXPECT_EQ(f.line.TakeSent(), E + "[5;10f" + E + "[1;37;40mHi " + E + "[0m" + E + "[1;34;40myou" +
                                   E + "[0m" + E + "[1;37;40m" + E + "[0m");
  EXPECT_EQ(kit.display.curRow, 5);
  EXPECT_EQ(kit.display.curCol, 16);  // only plain characters count
  EXPECT_EQ(f.screen.RowText(5).substr(9, 6), "Hi you");
  // Row and column 0 continue right behind.
  PrintAt(kit, "!");
  EXPECT_EQ(f.line.TakeSent().substr(0, 7), E + "[5;16f");
}

TEST_F(PrintAtTest, CentringAndClamping) {
  struct Case {
    const char* name;
    std::string text;
    int row, col;
    bool centre;
    int wantRow, wantCol;
  } cases[] = {
      {"ten characters centre to 35", "0123456789", 3, 1, 1, 3, 35},
      {"markup does not count", "~01234~56789", 3, 1, 1, 3, 35},
      {"79 characters centre to 1", std::string(79, 'x'), 3, 50, 1, 3, 1},
      {"80 characters centre to 1", std::string(80, 'x'), 3, 50, 1, 3, 1},
      {"81 characters keep the column", std::string(81, 'x'), 3, 7, 1, 3, 7},
      {"row 30 writes on row 23", "x", 30, 1, 0, 23, 1},
      {"column 99 writes at 80", "x", 2, 99, 0, 2, 80},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    f.line.TakeSent();
    PrintAt(kit, k.text, {.row = k.row, .col = k.col, .centre = k.centre});
    std::string want = E + "[" + std::to_string(k.wantRow) + ";" + std::to_string(k.wantCol) + "f";
    EXPECT_EQ(f.line.Sent().substr(0, want.size()), want);
  }
}

// The position is written digit by digit: one and two digits on both sides
// of ten, and the last row and column.
TEST_F(PrintAtTest, ThePositionInDecimalOnEitherSideOfTen) {
  for (int row : {1, 9, 10, 23}) {
    for (int col : {1, 9, 10, 80}) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col));
      f.line.TakeSent();
      PrintAt(kit, "x", {.row = row, .col = col});
      std::string want = E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f";
      EXPECT_EQ(f.line.Sent().substr(0, want.size() + 1), want + E);
    }
  }
}

TEST_F(PrintAtTest, WithoutAnsiThePlainFormAloneAndTheBell) {
  kit.call.ansiDetected = false;
  PrintAt(kit, "Press *^Q^", {.beep = true, .row = 4, .col = 4});
  EXPECT_EQ(f.line.TakeSent(), "Press Q\a");
  EXPECT_EQ(f.screen.RowText(4).substr(3, 7), "Press Q");  // still placed locally
}

TEST_F(PrintAtTest, CaseArgumentAndTheBellOnTheLineOnly) {
  PrintAt(kit, "MiXed ~Up~", {.beep = true, .row = 2, .col = 1, .caseMode = CaseMode::kUpper});
  EXPECT_EQ(f.screen.RowText(2).substr(0, 9), "MIXED UP ");
  EXPECT_EQ(f.screen.Bells(), 0);  // the bell is for the caller
  EXPECT_EQ(f.line.TakeSent().back(), '\a');
  PrintAt(kit, "MiXed", {.row = 3, .col = 1, .caseMode = CaseMode::kLower});
  EXPECT_EQ(f.screen.RowText(3).substr(0, 6), "mixed ");
  PrintAt(kit, "MiXed", {.row = 4, .col = 1});
  EXPECT_EQ(f.screen.RowText(4).substr(0, 6), "MiXed ");
}

TEST_F(PrintAtTest, ColorOffSendsThePlainForm) {
  kit.call.colorGraphics = false;
  PrintAt(kit, "a ^b^", {.row = 1, .col = 1});
  EXPECT_EQ(f.line.TakeSent(), E + "[1;1fa b" + E + "[0m");
}

TEST_F(PrintAtTest, LocalCallSendsNothingDisplayOffDrawsNothing) {
  kit.call.localMode = true;
  PrintAt(kit, "local", {.beep = true, .row = 2, .col = 1});
  EXPECT_EQ(f.line.Sent(), "");
  EXPECT_EQ(f.screen.RowText(2).substr(0, 5), "local");
  kit.call.localMode = false;
  kit.call.screenDisplay = false;
  PrintAt(kit, "remote", {.row = 3, .col = 1});
  EXPECT_NE(f.line.Sent(), "");
  EXPECT_EQ(f.screen.RowText(3).substr(0, 6), "      ");
}

TEST_F(PrintAtTest, RawNextShowsMarkupOnceAndIsCleared) {
  kit.display.rawNext = true;
  PrintAt(kit, "~x~", {.row = 1, .col = 1});
  EXPECT_EQ(f.screen.RowText(1).substr(0, 3), "~x~");
  EXPECT_FALSE(kit.display.rawNext);
  PrintAt(kit, "~x~", {.row = 2, .col = 1});
  EXPECT_EQ(f.screen.RowText(2).substr(0, 3), "x  ");
}

TEST_F(PrintAtTest, NewLinesPastRow23SendExtraLineEnds) {
  kit.display.curRow = 22;
  NewLines(kit, 3);
  EXPECT_EQ(kit.display.curRow, 23);
  EXPECT_EQ(kit.display.curCol, 1);
  EXPECT_EQ(f.line.TakeSent(), "\r\n\r\n\r\n\r\n\r\n");
  kit.input.inputResult = "\r";
  NewLines(kit, 1);
  EXPECT_EQ(f.line.TakeSent(), "\r\n");
  kit.display.curCol = 9;
  NewLines(kit, 0);
  EXPECT_EQ(kit.display.curCol, 9);
}

TEST_F(PrintAtTest, ClearScreenReducesTheBackgroundAndHomes) {
  struct Case {
    int bg;
    const char* sent;
  } cases[] = {{9, "[1;37;44m"}, {40, "[1;37;40m"}, {17, "[1;37;44m"}, {3, "[1;37;46m"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bg);
    kit.display.curRow = 7;
    ClearScreen(kit, k.bg);
    EXPECT_EQ(f.line.TakeSent(), E + k.sent + E + "[2J");
    EXPECT_EQ(kit.display.curRow, 1);
  }
  kit.call.ansiDetected = false;
  ClearScreen(kit, 0);
  EXPECT_EQ(f.line.TakeSent(), "\f");
}

TEST_F(PrintAtTest, ClrEolMovesTheTrackedCursorOnlyOnRemoteCalls) {
  f.screen.SetCursor(19, 1);
  f.screen.Write("Select something");
  kit.display.curRow = 5;
  kit.display.curCol = 5;
  ClrEol(kit, 19, 8, 0);
  EXPECT_EQ(f.screen.RowText(19).substr(0, 10), "Select    ");
  EXPECT_EQ(kit.display.curRow, 19);
  EXPECT_EQ(kit.display.curCol, 8);
  EXPECT_NE(f.line.TakeSent().find(E + "[0K"), std::string::npos);

  kit.call.localMode = true;
  kit.display.curRow = 5;
  kit.display.curCol = 5;
  ClrEol(kit, 19, 1, 0);
  EXPECT_EQ(kit.display.curRow, 5);
  EXPECT_EQ(kit.display.curCol, 5);

  for (auto [row, col] : {std::pair{24, 1}, {0, 1}, {5, 81}, {5, 0}}) {
    kit.call.localMode = false;
    ClrEol(kit, row, col, 0);
    EXPECT_EQ(f.line.TakeSent(), "");
  }
}

}  // namespace
}  // namespace vantrel
