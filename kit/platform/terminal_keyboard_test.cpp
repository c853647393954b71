#include "kit/platform/terminal_keyboard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace vantrel {
namespace {

std::string Ext(unsigned char scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

// Bytes arrive and are read at once; time passes and every key is read again.
struct Step {
  std::string bytes;
  int64_t thenMs;
  std::vector<std::string> keys;
};

struct KeyCase {
  const char* name;
  std::vector<Step> steps;
};

const std::string kEsc = "\x1b";

// clang-format off
const KeyCase kCases[] = {
    {"plain keys and Ctrl-C", {{"aZ9 \x03", 0, {"a", "Z", "9", " ", "\x03"}}}},
    {"Enter as CR or LF, Backspace as DEL or BS",
     {{"\r\n\x7f\x08", 0, {"\r", "\r", "\x08", "\x08"}}}},
    {"arrows in both cursor-key modes",
     {{"\x1b[A\x1bOB\x1b[C\x1bOD", 0,
       {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft)}}}},
    {"Home and End as terminals send them",
     {{"\x1b[H\x1b[1~\x1b[7~\x1bOH\x1b[F\x1b[4~\x1b[8~\x1bOF", 0,
       {Ext(scan::kHome), Ext(scan::kHome), Ext(scan::kHome), Ext(scan::kHome), Ext(scan::kEnd),
        Ext(scan::kEnd), Ext(scan::kEnd), Ext(scan::kEnd)}}}},
    {"Insert, Delete, PgUp, PgDn",
     {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", 0,
       {Ext(scan::kInsert), Ext(scan::kDelete), Ext(scan::kPageUp), Ext(scan::kPageDown)}}}},
    {"F1-F4 of xterm, rxvt and the Linux console",
     {{"\x1bOP\x1bOS\x1b[11~\x1b[14~\x1b[[A\x1b[[D", 0,
       {Ext(scan::kF1), Ext(scan::kF4), Ext(scan::kF1), Ext(scan::kF4),
        Ext(scan::kF1), Ext(scan::kF4)}}}},
    {"F5-F10", {{"\x1b[15~\x1b[[E\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", 0,
                 {Ext(scan::kF5), Ext(scan::kF5), Ext(scan::kF6), Ext(scan::kF7), Ext(scan::kF8),
                  Ext(scan::kF9), Ext(scan::kF10)}}}},
    {"Alt-X and Alt-N in either case",
     {{"\x1bx\x1bX\x1bn\x1bN", 0,
       {Ext(scan::kAltX), Ext(scan::kAltX), Ext(scan::kAltN), Ext(scan::kAltN)}}}},
    {"a sequence split over reads",
     {{"\x1b", 0, {}}, {"[", 10, {}}, {"2", 10, {}}, {"0~", 0, {Ext(scan::kF9)}}}},
    {"a lone ESC after the wait", {{kEsc, 39, {}}, {"", 1, {kEsc}}, {"a", 0, {"a"}}}},
    {"ESC and a key that follows late", {{kEsc, 40, {kEsc}}, {"x", 0, {"x"}}}},
    {"each new byte restarts the wait",
     {{kEsc, 30, {}}, {"[", 30, {}}, {"", 9, {}}, {"A", 0, {Ext(scan::kUp)}}}},
    {"ESC ESC is two ESC keys", {{"\x1b\x1b", 0, {kEsc}}, {"", 40, {kEsc}}}},
    {"unknown sequences are swallowed",
     {{"a\x1b[1;5A\x1b[99~\x1bOz\x1bq\x1b[[Zb", 0, {"a", "b"}}}},
    {"a cut-off sequence is dropped after the wait", {{"\x1b[1;", 40, {}}, {"k", 0, {"k"}}}},
    {"a broken sequence gives back what breaks it", {{"\x1b[1\r", 0, {"\r"}}}},
    {"NUL is dropped", {{std::string("\0q", 2), 0, {"q"}}}},
    {"UTF-8 letters become code page 437",
     {{"\xc3\xa9\xc3\x87\xc2\xa3", 0, {"\x82", "\x80", "\x9c"}}}},
    {"UTF-8 split over reads", {{"\xc3", 0, {}}, {"\xbc", 0, {"\x81"}}}},
    {"UTF-8 the code page lacks is dropped", {{"\xc3\x80\xe2\x82\xac\xf0\x9f\x98\x80z", 0, {"z"}}}},
    {"broken UTF-8 is dropped", {{"\xc3z\x80\xff\xc0\xaf", 0, {"z"}}, {"\xe2\x94", 40, {}}}},
};
// clang-format on

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  int fds_[2] = {-1, -1};
  int64_t now_ = 1000;
};

TEST_F(TerminalKeyboardTest, DecodesTerminalKeys) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TerminalKeyboard kb(fds_[0], [this] { return now_; });
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      Send(s.bytes);
      std::vector<std::string> got;
      auto drain = [&] {
        for (std::string k = kb.ReadKey(); !k.empty(); k = kb.ReadKey()) got.push_back(k);
      };
      drain();  // the bytes are seen as they arrive
      now_ += s.thenMs;
      drain();
      EXPECT_EQ(got, s.keys);
    }
    now_ += 1000;
    while (!kb.ReadKey().empty()) {
    }
  }
}

TEST_F(TerminalKeyboardTest, TellsWhenAHeldEscapeMustBeSettled) {
  TerminalKeyboard kb(fds_[0], [this] { return now_; });
  EXPECT_EQ(kb.Fd(), fds_[0]);
  EXPECT_TRUE(kb.Present());
  EXPECT_EQ(kb.PendingDeadlineMs(), INT64_MAX);
  Send(kEsc);
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.PendingDeadlineMs(), now_ + TerminalKeyboard::kEscapeWaitMs);
  now_ += TerminalKeyboard::kEscapeWaitMs;
  EXPECT_EQ(kb.ReadKey(), kEsc);
  EXPECT_EQ(kb.PendingDeadlineMs(), INT64_MAX);
}

TEST_F(TerminalKeyboardTest, StopsWatchingAClosedTerminal) {
  TerminalKeyboard kb(fds_[0], [this] { return now_; });
  Send("q");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(kb.ReadKey(), "q");
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.Fd(), -1);
}

TEST(TerminalKeyboard, RawInputOnATerminalUntilRestored) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  auto flags = [slave] {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  };
  termios before = flags();
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    int64_t now = 0;
    TerminalKeyboard kb(slave, [&now] { return now; });
    EXPECT_EQ(flags().c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(flags().c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(write(master, "\x03\r", 2), 2);  // Ctrl-C is a key, CR stays CR
    pollfd p{slave, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1);  // the pty hands the bytes over asynchronously
    EXPECT_EQ(kb.ReadKey(), "\x03");
    EXPECT_EQ(kb.ReadKey(), "\r");

    kb.Restore();
    EXPECT_EQ(flags().c_lflag, before.c_lflag);
    kb.MakeRaw();
    EXPECT_EQ(flags().c_lflag & ECHO, 0u);
  }
  EXPECT_EQ(flags().c_lflag, before.c_lflag);
  EXPECT_EQ(flags().c_iflag, before.c_iflag);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace vantrel
