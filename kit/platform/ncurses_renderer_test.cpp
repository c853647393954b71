#include "kit/platform/ncurses_renderer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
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
  // Everything sent until `want` shows up, or until a deadline.
  std::string ReadUntil(const std::string& want) { return ReadUntilAll({want}); }
  // Everything sent until each of `wants` has shown up, or until a deadline.
  // The pseudo-terminal hands written bytes to the master side a little
  // later, so what one write sent may arrive in pieces.
  std::string ReadUntilAll(std::initializer_list<std::string> wants) {
    std::string got;
    auto missing = [&] {
      for (const std::string& want : wants)
        if (got.find(want) == std::string::npos) return true;
      return false;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (missing() && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // Whatever is waiting, without waiting for more.
  std::string ReadRest() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 50) > 0) {
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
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
  std::string first = ReadUntilAll({"Hello there", "--", "E"});
  EXPECT_NE(first.find("Hello there"), std::string::npos);
  EXPECT_NE(first.find("--"), std::string::npos);  // box lines as ASCII stand-ins
  EXPECT_NE(first.find('E'), std::string::npos);   // the bottom-right cell too

  screen.PutCell(10, 10, 'Z', 0x1E);
  r.Present(screen);
  std::string second = ReadUntil("Z");
  EXPECT_NE(second.find('Z'), std::string::npos);
  EXPECT_EQ(second.find("Hello"), std::string::npos) << "unchanged cells are not sent again";
  r.Present(screen);
  EXPECT_EQ(ReadRest(), "") << "nothing changed, nothing sent";

  Resize(20, 70);
  r.Resized();
  std::string tooSmall = ReadUntil("large enough.");
  EXPECT_NE(tooSmall.find("QUILLORY needs a terminal of at least 80x24 (this one is 70x20)"),
            std::string::npos);
  EXPECT_NE(tooSmall.find("Enlarge the window"), std::string::npos);
  Resize(24, 80);
  r.Resized();
  EXPECT_NE(ReadUntil("Hello there").find("Hello there"), std::string::npos);

  Resize(30, 60);  // not reported: the next Present notices
  r.Present(screen);
  EXPECT_NE(ReadUntil("60x30)").find("60x30)"), std::string::npos);
}

TEST_F(RendererTest, UnicodeGlyphsInAUtf8Locale) {
  ScopedLocaleEnv locale("C.UTF-8");
  LocalScreen screen;
  screen.PutText("\x01\xc4\xdb");
  NcursesRenderer r(slave_, "QUILLORY", "xterm-256color");
  ASSERT_TRUE(r.Ok());
  if (!r.Utf8()) GTEST_SKIP() << "no UTF-8 locale on this machine";
  r.Present(screen);
  EXPECT_NE(ReadUntil("\u263A\u2500\u2588").find("\u263A\u2500\u2588"), std::string::npos);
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
  EXPECT_EQ(ReadRest(), "");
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
