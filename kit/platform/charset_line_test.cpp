#include "kit/platform/charset_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "kit/platform/fd_line.h"
#include "tests/support/fakes.h"
#include "tests/support/pty_testing.h"

namespace vantrel {
namespace {

using testing::FakeClock;
using testing::FakeLine;

struct CharsetLineTest : ::testing::Test {
  CharsetLineTest() {
    std::string error;
    line.Open(1, 0, &error);
  }
  // Reads as the input engine does: Read until it gives 0.
  std::string Keys() {
    std::string keys;
    for (uint8_t b; (b = line.Read()) != 0;) keys.push_back(static_cast<char>(b));
    return keys;
  }
  FakeClock clock;
  FakeLine below{clock};
  CharsetLine line{below};
};

// Escape sequences, the PC's control codes, DEL and a NUL.
constexpr char kLowBytes[] = "\x1b[1;31m\x01\x18\x7f\r\n";
const std::string kBelow128(kLowBytes, sizeof kLowBytes);

TEST_F(CharsetLineTest, OutputInEachCharset) {
  struct Case {
    const char* name;
    Charset charset;
    std::string in, out;
  };
  const Case cases[] = {
      {"code page 437 goes out as it is", Charset::kCp437, "\xC9\xCD\xBB\xB0\xFF\x82",
       "\xC9\xCD\xBB\xB0\xFF\x82"},
      {"box drawing, shade and block", Charset::kUtf8, "\xC9\xCD\xBB\xB0\xDB",
       "\u2554\u2550\u2557\u2591\u2588"},
      {"letters of the upper half", Charset::kUtf8, "caf\x82 \x9C\xE1", "caf\u00E9 \u00A3\u00DF"},
      {"255 is the blank that does not break", Charset::kUtf8,
       "a\xFF"
       "b",
       "a\u00A0b"},
      {"below 128 nothing changes, controls included", Charset::kUtf8, kBelow128, kBelow128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.UseCharset(c.charset);
    EXPECT_TRUE(line.Send(c.in));
    EXPECT_EQ(below.TakeSent(), c.out);
  }
}

TEST_F(CharsetLineTest, EveryByteSentAsUtf8ComesBackAsItself) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  line.UseCharset(Charset::kUtf8);
  ASSERT_TRUE(line.Send(all));
  below.Type(below.TakeSent());
  EXPECT_EQ(Keys(), all);
}

TEST_F(CharsetLineTest, EachUtf8CharacterIsOneKey) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // what arrives, read by read
    std::string keys;
  };
  const Case cases[] = {
      {"ASCII and controls as they are", {"a\x1b[A\r\x08"}, "a\x1b[A\r\x08"},
      {"two-byte letter", {"\xC3\xA9"}, "\x82"},
      {"two-byte letter split", {"\xC3", "\xA9"}, "\x82"},
      {"three-byte box line split after one", {"x\xE2", "\x94\x80y"}, "x\xC4y"},
      {"three-byte block split after two", {"\xE2\x96", "\x88"}, "\xDB"},
      {"one byte a read", {"\xE2", "\x94", "\x80"}, "\xC4"},
      {"the blank that does not break", {"\xC2\xA0"}, "\xFF"},
      {"not in the code page: dropped",
       {"\xE2\x82\xAC"
        "a"},
       "a"},
      {"four-byte character dropped",
       {"\xF0\x9F",
        "\x98\x80"
        "b"},
       "b"},
      {"stray continuation byte dropped",
       {"\x80\xBF"
        "a"},
       "a"},
      {"character cut short by ASCII",
       {"\xC3"
        "a"},
       "a"},
      {"character cut short by another", {"\xE2\x94\xC3\xA9"}, "\x82"},
      {"overlong slash is no slash", {"\xC0\xAF\xE0\x80\xAF/"}, "/"},
      {"surrogate dropped",
       {"\xED\xA0\x80"
        "c"},
       "c"},
      {"past U+10FFFF dropped",
       {"\xF4\x90\x80\x80\xF5\xFF"
        "d"},
       "d"},
      {"C1 control dropped",
       {"\xC2\x9B"
        "e"},
       "e"},
  };
  line.UseCharset(Charset::kUtf8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string keys;
    for (const std::string& r : c.reads) {
      below.Type(r);
      keys += Keys();
    }
    EXPECT_EQ(keys, c.keys);
    line.Flush();
  }
}

TEST_F(CharsetLineTest, WaitingSaysOnlyWholeCharacters) {
  line.UseCharset(Charset::kUtf8);
  below.Type("\xC3");
  EXPECT_FALSE(line.Waiting());
  below.Type("\xA9");
  EXPECT_TRUE(line.Waiting());
  EXPECT_TRUE(line.Waiting());
  EXPECT_EQ(line.Read(), 0x82);
  EXPECT_FALSE(line.Waiting());
  EXPECT_EQ(line.Read(), 0);
}

TEST_F(CharsetLineTest, FlushAndACharsetChangeForgetAHalfCharacter) {
  line.UseCharset(Charset::kUtf8);
  below.Type("\xC3");
  EXPECT_EQ(Keys(), "");
  line.Flush();
  below.Type(
      "\xA9"
      "a");
  EXPECT_EQ(Keys(), "a");

  below.Type("\xE2\x94");
  EXPECT_EQ(Keys(), "");
  line.UseCharset(Charset::kUtf8);
  below.Type(
      "\x80"
      "b");
  EXPECT_EQ(Keys(), "b");
}

TEST_F(CharsetLineTest, CodePage437InputIsByteForByte) {
  below.Type("\xC3\xA9\x82");
  EXPECT_EQ(Keys(), "\xC3\xA9\x82");
}

// The charset layer over the real line speaking telnet on a socket.
class CharsetOverTelnetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    FdLineOptions o;
    o.lineSetting = "telnet-fd:" + std::to_string(sv[0]);
    o.stopRequested = [] { return false; };
    fd = std::make_unique<FdLine>(o);
    line = std::make_unique<CharsetLine>(*fd);
    std::string error;
    ASSERT_TRUE(line->Open(1, 0, &error)) << error;
    ASSERT_EQ(testing::ReadSome(sv[1], 6), "\xff\xfb\x01\xff\xfb\x03");
  }
  void TearDown() override {
    line->Close();
    for (int s : sv) close(s);
  }
  void PeerSends(const std::string& bytes) {
    ASSERT_EQ(write(sv[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What arrives as keys within a moment of the peer's last write.
  std::string Keys() {
    std::string keys;
    int64_t end = testing::SteadyMs() + 2000;
    while (testing::SteadyMs() < end) {
      if (!line->Waiting()) {
        pollfd p{sv[0], POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) break;
        continue;
      }
      keys.push_back(static_cast<char>(line->Read()));
    }
    return keys;
  }
  int sv[2] = {-1, -1};
  std::unique_ptr<FdLine> fd;
  std::unique_ptr<CharsetLine> line;
};

TEST_F(CharsetOverTelnetTest, IacDoublingSeesTheBytesThatGoOut) {
  // 255 in code page 437 is doubled; as UTF-8 it is C2 A0 and needs nothing.
  EXPECT_TRUE(line->Send("\xFF\xDB"));
  EXPECT_EQ(testing::ReadSome(sv[1], 3), "\xFF\xFF\xDB");
  line->UseCharset(Charset::kUtf8);
  EXPECT_TRUE(line->Send("\xFF\xDB!"));
  EXPECT_EQ(testing::ReadSome(sv[1], 6), "\xC2\xA0\xE2\x96\x88!");
}

TEST_F(CharsetOverTelnetTest, TelnetCommandsComeOutBeforeDecoding) {
  line->UseCharset(Charset::kUtf8);
  // An e-acute with IAC NOP and a window-size report inside it, an escaped
  // 255 (no UTF-8 on its own: dropped), then Enter as CR NUL.
  static const char kIn[] = "\xC3\xFF\xF1\xFF\xFA\x1F\0\x50\0\x19\xFF\xF0\xA9\xFF\xFFz\r\0";
  PeerSends(std::string(kIn, sizeof kIn - 1));
  EXPECT_EQ(Keys(), "\x82z\r");
}

TEST_F(CharsetOverTelnetTest, TheClockSeesTheLineBelowAndADecodedByteNotReadYet) {
  std::vector<pollfd> fds;
  line->AddPollFds(fds, true);
  ASSERT_EQ(fds.size(), 1u);
  EXPECT_EQ(fds[0].fd, sv[0]);
  EXPECT_EQ(fds[0].events & POLLIN, POLLIN);

  line->UseCharset(Charset::kUtf8);
  PeerSends("\xC3\xA9");
  pollfd p{sv[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  ASSERT_TRUE(line->Waiting());
  // The line below has handed both bytes on; the e-acute waits decoded here.
  EXPECT_FALSE(fd->HasBufferedInput());
  EXPECT_TRUE(line->HasBufferedInput());
  EXPECT_EQ(line->Read(), 0x82);
  EXPECT_FALSE(line->HasBufferedInput());

  // A hang-up the clock's poll reports reaches the line below.
  EXPECT_FALSE(line->HangUpSeen());
  fds[0].revents = POLLHUP;
  line->NotePoll(fds.data(), fds.size(), 1);
  EXPECT_TRUE(line->HangUpSeen());
  EXPECT_TRUE(fd->CarrierLost());
}

}  // namespace
}  // namespace vantrel
