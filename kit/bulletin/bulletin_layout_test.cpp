#include "kit/bulletin/bulletin_layout.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {
namespace {

std::string Sp(int n) {
  return std::string(n, ' ');
}

const WallTime kNow = {2026, 12, 20, 14, 5, 9, 0};

TopTenPlaces KnownList() {
  TopTenPlaces places;
  for (TopTenPlace& p : places) p = {0, "NO NAME"};
  places[0] = {1500, "Jane Doe"};
  places[1] = {1200, "Joe Bloggs"};
  places[2] = {30, "O'Brien"};
  places[9] = {-20, "Zed Last"};
  return places;
}

// The golden bytes are laid out one bulletin line a row.
// clang-format off
TEST(BulletinLayoutTest, PlainBulletinBytes) {
  std::string expected =
      Sp(28) + "QUILLORY Top Ten Scores\r\n" +
      Sp(22) + "Last updated on 12-20-2026 at 14:05\r\n" +
      std::string(79, '=') + "\r\n" +
      Sp(10) + " 1. Jane Doe" + Sp(34) + "      1500\r\n" +
      Sp(10) + " 2. Joe Bloggs" + Sp(32) + "      1200\r\n" +
      Sp(10) + " 3. O'Brien" + Sp(35) + "        30\r\n";
  for (char n = '4'; n <= '9'; ++n)
    expected += Sp(10) + " " + n + ". NO NAME" + Sp(35) + "         0\r\n";
  expected += Sp(9) + " 10. Zed Last" + Sp(34) + "       -20\r\n" + std::string(79, '=') + "\r\n";
  EXPECT_EQ(PlainBulletinText("QUILLORY", kNow, KnownList()), expected);
}

TEST(BulletinLayoutTest, AnsiBulletinBytes) {
  const std::string red = "\x1b[1;31;40m", cyan = "\x1b[1;36;40m";
  const std::string separator = "\x1b[1;33;40m" + std::string(79, '\xcd') + "\r\n";
  std::string expected = "\x1b[1;37;40m\x1b[28CQUILLORY Top Ten Scores\r\n"
                         "\x1b[1;32;40m\x1b[22CLast updated on 12-20-2026 at 14:05\r\n" +
                         separator +
                         red + "\x1b[11C 1. Jane Doe" + red + "\x1b[37C      1500\r\n" +
                         cyan + "\x1b[11C 2. Joe Bloggs" + cyan + "\x1b[35C      1200\r\n" +
                         cyan + "\x1b[11C 3. O'Brien" + cyan + "\x1b[38C        30\r\n";
  for (char n = '4'; n <= '9'; ++n)
    expected += cyan + "\x1b[11C " + n + ". NO NAME" + cyan + "\x1b[38C         0\r\n";
  expected += cyan + "\x1b[10C 10. Zed Last" + cyan + "\x1b[37C       -20\r\n" + separator;
  EXPECT_EQ(AnsiBulletinText("QUILLORY", kNow, KnownList()), expected);
}
// clang-format on

TEST(BulletinLayoutTest, EntryReachingTheScoreColumnPushesTheScoreDown) {
  TopTenPlaces places = KnownList();
  places[0].name = std::string(42, 'a');  // entry ends in column 56
  places[1].name = std::string(43, 'b');  // entry ends in column 57
  places[9].name = std::string(43, 'z');  // place 10 starts a column earlier: ends in 57
  std::vector<std::string> lines = SplitLines(PlainBulletinText("QUILLORY", kNow, places));
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[3], Sp(10) + " 1. " + std::string(42, 'a') + "      1500");
  EXPECT_EQ(lines[4], Sp(10) + " 2. " + std::string(43, 'b'));
  EXPECT_EQ(lines[5], Sp(56) + "      1200");
  EXPECT_EQ(lines[13], Sp(9) + " 10. " + std::string(43, 'z'));
  EXPECT_EQ(lines[14], Sp(56) + "       -20");

  // The ANSI bulletin stays on one line per place; a move that would be
  // zero or negative is left out rather than sent as a broken sequence.
  places[0].name = std::string(45, 'a');  // entry of 49: a move of 0
  places[1].name = std::string(60, 'b');
  std::string ansi = AnsiBulletinText("QUILLORY", kNow, places);
  EXPECT_EQ(SplitLines(ansi).size(), 14u);
  EXPECT_EQ(SplitLines(ansi)[3],
            "\x1b[1;31;40m\x1b[11C 1. " + std::string(45, 'a') + "\x1b[1;31;40m      1500");
  EXPECT_EQ(ansi.find("\x1b[-"), std::string::npos);
  EXPECT_EQ(ansi.find("\x1b[0C"), std::string::npos);
}

TEST(BulletinLayoutTest, ScoresAndNamesThatDoNotFit) {
  TopTenPlaces places = KnownList();
  places[0] = {INT32_MAX, "Max"};
  places[9] = {INT32_MIN, "Esc\x1b[2J\r\nBell\x07"};
  std::string plain = PlainBulletinText("QUILLORY", kNow, places);
  std::vector<std::string> lines = SplitLines(plain);
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[3], Sp(10) + " 1. Max" + Sp(39) + "2147483647");
  // Eleven characters overflow a ten-digit picture, which marks it with "%".
  EXPECT_EQ(lines[12], Sp(9) + " 10. Esc[2JBell" + Sp(32) + "%-2147483648");
  std::string ansi = AnsiBulletinText("QUILLORY", kNow, places);
  EXPECT_NE(ansi.find(" 10. Esc[2JBell"), std::string::npos);
  EXPECT_EQ(ansi.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(ansi.find('\x07'), std::string::npos);
}

TEST(BulletinLayoutTest, HeadingWiderThanTheScreenStartsAtColumnOne) {
  std::string title(70, 'T');  // heading of 85 characters
  std::string plain = PlainBulletinText(title, kNow, KnownList());
  EXPECT_EQ(SplitLines(plain)[0], title + " Top Ten Scores");
  EXPECT_EQ(SplitLines(AnsiBulletinText(title, kNow, KnownList()))[0],
            "\x1b[1;37;40m" + title + " Top Ten Scores");
}

TEST(BulletinLayoutTest, AnsiBulletinNameGetsAG) {
  struct Case {
    const char* plain;
    const char* ansi;
  } cases[] = {
      {"QUILLOR.BLT", "QUILLORG.BLT"},
      {"TRIVIA88.BLT", "TRIVIA8G.BLT"},  // an eight-character base keeps eight
      {"TOP.TXT", "TOPG.TXT"},
      {"LONGERNAME.BLT", "LONGERNAMEG.BLT"},  // only exactly eight is cut
      {".BLT", "G.BLT"},
      {"BULLETIN", "BULLETIG"},  // no extension, eight characters
      {"BULLETINS", "BULLETIG"},
      {"TOP", "TOPG"},
      {"A.B.C", "AG.B.C"},  // the first "." starts the extension
      {"C:\\BBS\\BULLS\\QUILLOR.BLT", "C:\\BBS\\BULLS\\QUILLORG.BLT"},
      {"C:\\BBS.DIR\\TOP", "C:\\BBS.DIR\\TOPG"},  // a "." in a folder is not an extension
      {"bulls/quillor.blt", "bulls/quillorG.blt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(AnsiBulletinPath(c.plain), c.ansi);
  }
}

}  // namespace
}  // namespace vantrel
