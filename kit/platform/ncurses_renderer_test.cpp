#include "kit/platform/ncurses_renderer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/platform/terminal_keyboard.h"

namespace vantrel {
namespace {

// A pseudo-terminal standing in for the sysop's terminal; the test reads what
// the renderer sends from the master side.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  // Everything the renderer has sent so far. The pseudo-terminal hands
  // written bytes to the master side a little later and in pieces, so reading
  // until some expected text could stop in the middle of a draw and leave its
  // end for the next read. Instead the test writes a mark of its own on the
  // terminal after the renderer's output: the terminal keeps the order of
  // what is written to it, so once the mark has come, all before it has too.
  std::string ReadSent() {
    const std::string mark = "<end of what was sent>";
    EXPECT_EQ(write(slave_, mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (got.find(mark) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ADD_FAILURE() << "the mark did not come back; got so far: " << got;
        return got;
      }
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.find(mark));
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  termios Settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1, slave_ = -1;
};

// Sets LC_ALL for the life of the object.
class ScopedLocaleEnv {
 public:
  explicit ScopedLocaleEnv(const char* value) {
    if (const char* v = std::getenv("LC_ALL")) old_ = v;
    setenv("LC_ALL", value, 1);
  }
  ~ScopedLocaleEnv() {
    if (old_)
      setenv("LC_ALL", old_->c_str(), 1);
    else
      unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(RendererTest, DrawsWhatChangedAndSaysWhenTheTerminalIsTooSmall) {
  ScopedLocaleEnv locale("C");
  LocalScreen screen;
  screen.Write("Hello there\r\n\xc4\xc4");
  screen.PutCell(25, 80, 'E', 0x07);
  NcursesRenderer r(slave_, "QUILLORY", "xterm-256color");
  ASSERT_TRUE(r.Ok());
  EXPECT_FALSE(r.Utf8());
  r.Present(screen);
  std::string first = ReadSent();
  EXPECT_NE(first.find("Hello there"), std::string::npos);
  EXPECT_NE(first.find("--"), std::string::npos);  // box lines as ASCII stand-ins
  EXPECT_NE(first.find('E'), std::string::npos);   // the bottom-right cell too

  screen.PutCell(10, 10, 'Z', 0x1E);
  r.Present(screen);
  std::string second = ReadSent();
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find("Hello"), std::string::npos) << "unchanged cells are not sent again";
  r.Present(screen);
  EXPECT_EQ(ReadSent(), "") << "nothing changed, nothing sent";

  Resize(20, 70);
  r.Resized();
  std::string tooSmall = ReadSent();
  EXPECT_NE(tooSmall.find("QUILLORY needs a terminal of at least 80x24 (this one is 70x20)"),
            std::string::npos);
  EXPECT_NE(tooSmall.find("Enlarge the window"), std::string::npos);
  Resize(24, 80);
  r.Resized();
  EXPECT_NE(ReadSent().find("Hello there"), std::string::npos);

  Resize(30, 60);  // not reported: the next Present notices
  r.Present(screen);
  EXPECT_NE(ReadSent().find("60x30)"), std::string::npos);
}

TEST_F(RendererTest, UnicodeGlyphsInAUtf8Locale) {
  ScopedLocaleEnv locale("C.UTF-8");
  LocalScreen screen;
  screen.PutText("\x01\xc4\xdb");
  NcursesRenderer r(slave_, "QUILLORY", "xterm-256color");
  ASSERT_TRUE(r.Ok());
  if (!r.Utf8()) GTEST_SKIP() << "no UTF-8 locale on this machine";
  r.Present(screen);
  EXPECT_NE(ReadSent().find("\u263A\u2500\u2588"), std::string::npos);
}

TEST_F(RendererTest, HandsTheTerminalBackAsItWas) {
  termios before = Settings();
  {
    NcursesRenderer r(slave_, "QUILLORY", "xterm");
    int64_t now = 0;
    TerminalKeyboard kb(slave_, [&now] { return now; });
    LocalScreen screen;
    r.Present(screen);
    EXPECT_EQ(Settings().c_lflag & ECHO, 0u);

    r.Suspend();  // as for the sysop's shell
    kb.Restore();
    EXPECT_EQ(Settings().c_lflag, before.c_lflag);
    kb.MakeRaw();
    r.Resume();
    r.Present(screen);
    EXPECT_EQ(Settings().c_lflag & (ECHO | ICANON), 0u)
        << "the keyboard's raw input survives Resume";
    EXPECT_EQ(Settings().c_oflag & ONLCR, 0u) << "and so do the output settings ncurses draws with";
  }
  EXPECT_EQ(Settings().c_lflag, before.c_lflag);
  EXPECT_EQ(Settings().c_iflag, before.c_iflag);
  EXPECT_EQ(Settings().c_oflag, before.c_oflag);
}

TEST_F(RendererTest, UnknownTerminalTypeDoesNothing) {
  NcursesRenderer r(slave_, "QUILLORY", "no-such-terminal-type");
  EXPECT_FALSE(r.Ok());
  LocalScreen screen;
  r.Present(screen);
  r.Beep();
  r.Suspend();
  r.Resume();
  r.Resized();
  EXPECT_EQ(ReadSent(), "");
}

TEST_F(RendererTest, SaysWhyATerminalTypeCannotDrawTheScreen) {
  struct Case {
    const char* type;  // nullptr: TERM unset
    const char* problem;
  } cases[] = {
      {"no-such-terminal-type", "TERM=no-such-terminal-type is not in the terminfo database"},
      {"dumb", "TERM=dumb cannot place the cursor"},
      {nullptr, "TERM is not set"},
      {"xterm", ""},
  };
  const char* term = std::getenv("TERM");
  std::string saved = term ? term : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "unset");
    if (c.type)
      ::setenv("TERM", c.type, 1);
    else
      ::unsetenv("TERM");
    NcursesRenderer r(slave_, "QUILLORY");
    EXPECT_EQ(r.Ok(), std::string(c.problem).empty());
    EXPECT_EQ(r.Problem(), c.problem);
  }
  if (term)
    ::setenv("TERM", saved.c_str(), 1);
  else
    ::unsetenv("TERM");
}

}  // namespace
}  // namespace vantrel
