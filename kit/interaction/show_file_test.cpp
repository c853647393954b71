#include "kit/interaction/show_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/fakes.h"
#include "tests/support/kit_test_support.h"

namespace vantrel {
namespace {

using testing::CallerScreen;
using testing::Count;
using testing::FakeKit;
using testing::InTempDir;
using testing::StartedNow;
const std::string E = "\x1b";
const std::string kHome = E + "[1;1f" + E + "[1;37;40m" + E + "[0m";

// "line 01" to "line nn", each ended by CR LF.
std::string NumberedLines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "line %02d", n);
    text += std::string(buf) + "\r\n";
  }
  return text;
}

// Line n as the caller receives it: its bytes, a NUL, CR LF.
std::string Sent(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "line %02d", n);
  return std::string(buf) + std::string(1, '\0') + "\r\n";
}

class ShowFileTest : public ::testing::Test {
 protected:
  ShowFileTest() { StartedNow(f); }
  size_t At(const std::string& part) const { return f.line.Sent().find(part); }

  InTempDir dir;
  FakeKit f;
  Kit& kit = f.kit;
};

TEST_F(ShowFileTest, A50LineFileIsShownInPagesOf21) {
  dir.Write("PAGES.DAT", NumberedLines(50));
  f.line.Type("\r\r");
  ShowFile(kit, "PAGES.DAT", 0);
  const std::string& sent = f.line.Sent();
  EXPECT_EQ(Count(sent, "to Continue or"), 2);
  EXPECT_EQ(Count(sent, E + "[2J"), 2);
  size_t first = At("to Continue or"), second = sent.find("to Continue or", first + 1);
  EXPECT_LT(At(Sent(21)), first);
  EXPECT_LT(first, At(Sent(22)));
  EXPECT_LT(At(Sent(42)), second);
  EXPECT_LT(second, At(Sent(43)));
  EXPECT_NE(At(Sent(50)), std::string::npos);
  EXPECT_EQ(Count(sent, "Press <"), 2);  // no prompt after the last page
  EXPECT_FALSE(f.line.Waiting());
  // The last page stands on both screens from the top.
  LocalScreen caller = CallerScreen(sent);
  for (int row = 1; row <= 8; ++row) {
    std::string want = Sent(42 + row).substr(0, 7);
    EXPECT_EQ(f.screen.RowText(row).substr(0, 7), want) << row;
    EXPECT_EQ(caller.RowText(row).substr(0, 7), want) << row;
  }
}

TEST_F(ShowFileTest, TheContinuePromptFollowsThe21stLineEvenWhenItIsTheLast) {
  dir.Write("TWENTY1.DAT", NumberedLines(21));
  f.line.Type("\r");
  ShowFile(kit, "TWENTY1.DAT", 0);
  EXPECT_EQ(Count(f.line.Sent(), "to Continue or"), 1);
  EXPECT_LT(At(Sent(21)), At("to Continue or"));
}

TEST_F(ShowFileTest, EStopsTheFileAndThePauseAfterStillFollows) {
  dir.Write("PAGES.DAT", NumberedLines(50));
  for (const char* key : {"E", "e"}) {
    SCOPED_TRACE(key);
    f.line.TakeSent();
    f.line.Type(key);
    f.line.Type("\r", 1);
    ShowFile(kit, "PAGES.DAT", 1);
    EXPECT_NE(At(Sent(21)), std::string::npos);
    EXPECT_EQ(At(Sent(22)), std::string::npos);
    EXPECT_EQ(Count(f.line.Sent(), "to Continue or"), 1);
    EXPECT_EQ(Count(f.line.Sent(), " to Continue " + E + "[0m"), 1);  // then PressEnter
    EXPECT_FALSE(f.line.Waiting());
  }
}

TEST_F(ShowFileTest, EachPlainLineReachesTheCallerByteForByte) {
  dir.Write("PLAIN.DAT", "a~b~ " + E + "[1;31mRED" + E + "[2A\r\n^x^ 100%\r\n");
  ShowFile(kit, "PLAIN.DAT", 0);
  EXPECT_EQ(f.line.Sent(), kHome + "a~b~ " + E + "[1;31mRED" + E + "[2A" + std::string(1, '\0') +
                               "\r\n^x^ 100%" + std::string(1, '\0') + "\r\n");
  EXPECT_EQ(kit.display.curRow, 3);
  EXPECT_EQ(kit.display.curCol, 1);
}

TEST_F(ShowFileTest, AnAnimatedFileGoesInOnePieceWithANulAtTheEnd) {
  std::string text, joined;
  for (int n = 1; n <= 30; ++n) {
    std::string line = (n == 15 ? E + "[s" : "") + "frame " + std::to_string(n);
    text += line + "\r\n";
    joined += line;
  }
  dir.Write("ANIM.DAT", text);
  ShowFile(kit, "ANIM.DAT", 0);  // no page prompt although it has 30 lines
  EXPECT_EQ(f.line.Sent(), kHome + joined + std::string(1, '\0'));
  EXPECT_EQ(kit.display.curRow, 30);
}

// ANSI art as today's editors save it: the picture, a Ctrl-Z, then the SAUCE
// record (its title, author and font), which is never the caller's to see.
TEST_F(ShowFileTest, TheFileEndsAtItsFirstCtrlZ) {
  const std::string kSauce =
      "\x1a"
      "SAUCE00Menu art            sysop" +
      E + "[A\r\nmore\r\n";
  const struct {
    const char* name;
    std::string text;
    std::string sent;
  } kCases[] = {
      {"after the last line", "menu\r\n" + kSauce, "menu" + std::string(1, '\0') + "\r\n"},
      {"inside a line", "menu\r\nart" + kSauce,
       "menu" + std::string(1, '\0') + "\r\nart" + std::string(1, '\0') + "\r\n"},
      {"of an animated file", E + "[s" + "frame\r\n" + kSauce,
       E + "[sframe" + std::string(1, '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeKit k;
    StartedNow(k);
    dir.Write("MENU.DAT", c.text);
    ShowFile(k.kit, "MENU.DAT", 0);
    EXPECT_EQ(k.line.Sent(), kHome + c.sent);
  }
  // A SAUCE record with a cursor move in it does not make a plain file animated.
  dir.Write("MENU.DAT", "menu\r\n" + kSauce);
  ShowFile(kit, "MENU.DAT", 0);
  EXPECT_EQ(kit.display.curRow, 2);
}

TEST(IsAnimatedTest, CursorMovesWithoutACountInEitherCase) {
  struct Case {
    std::string text;
    bool animated;
  } cases[] = {
      {E + "[A", true},  {E + "[b", true},   {E + "[C", true},   {E + "[d", true},
      {E + "[s", true},  {E + "[S", true},   {E + "[2A", false}, {E + "[10C", false},
      {E + "[H", false}, {E + "[0m", false}, {"[A", false},      {E + "[", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text.substr(1));
    EXPECT_EQ(IsAnimated("art " + k.text + " art"), k.animated);
  }
}

TEST_F(ShowFileTest, BlanksAroundTheNameAreTrimmed) {
  dir.Write("MENU.DAT", "menu\r\n");
  ShowFile(kit, "  MENU.DAT  ", 0);
  EXPECT_EQ(f.line.Sent(), kHome + "menu" + std::string(1, '\0') + "\r\n");
}

TEST_F(ShowFileTest, AMissingFileGivesTheNoticeAndNoPause) {
  int64_t before = f.clock.MonotonicMs();
  ShowFile(kit, "NOSUCH.DAT", 1);  // no pause after it: nothing typed is needed
  EXPECT_EQ(f.line.Sent(),
            "\r\n" + E + "[2;32f" + E + "[1;31;40mFile not found!" + E + "[0m\a\r\n");
  EXPECT_EQ(f.clock.MonotonicMs() - before, 1978);  // 2 seconds of 18 ticks
  EXPECT_EQ(f.screen.RowText(2).substr(31, 15), "File not found!");
}

}  // namespace
}  // namespace vantrel
