#include "kit/platform/linux_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "kit/platform/renderer.h"
#include "tests/support/pty_testing.h"

namespace vantrel {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class RecordingRenderer : public NullRenderer {
 public:
  explicit RecordingRenderer(std::string* log) : log_(log) {}
  void Suspend() override { *log_ += "suspend "; }
  void Resume() override { *log_ += "resume "; }

 private:
  std::string* log_;
};

TEST(LinuxSystemTest, CommandTailJoinsTheArguments) {
  EXPECT_EQ(LinuxSystem(std::vector<std::string>{}).CommandTail(), "");
  EXPECT_EQ(LinuxSystem({"DOOR.CFG"}).CommandTail(), "DOOR.CFG");
  EXPECT_EQ(LinuxSystem({"door.cfg", "/3", "local"}).CommandTail(), "door.cfg /3 local");
  char prog[] = "quillory", a[] = "DOOR.CFG", b[] = "/%IRQ%";
  char* argv[] = {prog, a, b, nullptr};
  EXPECT_EQ(LinuxSystem(3, argv).CommandTail(), "DOOR.CFG /%IRQ%");
}

TEST(LinuxSystemTest, EnvReadsTheEnvironment) {
  ScopedEnv set("VANTREL_TEST_IRQ", "10");
  ScopedEnv unset("VANTREL_TEST_UNSET", nullptr);
  LinuxSystem sys({});
  EXPECT_EQ(sys.Env("VANTREL_TEST_IRQ"), "10");
  EXPECT_EQ(sys.Env("VANTREL_TEST_UNSET"), "");
}

TEST(LinuxSystemTest, VersionIsTheKernelsAndPassesTheDosCheck) {
  struct Case {
    const char* release;
    int major, minor;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1},
      {"5.15.0", 5, 15},
      {"4", 4, 0},
      {"2.6.32-754.el6", 3, 0},
      {"", 3, 0},
      {"weird", 3, 0},
      {"6.x", 6, 0},
      {"-6.1", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    EXPECT_EQ(KernelVersion(c.release), std::make_pair(c.major, c.minor));
  }
  EXPECT_GE(LinuxSystem({}).Version().first, 3);
}

TEST(LinuxSystemTest, NoShellWithoutALocalTerminal) {
  std::string log;
  RecordingRenderer renderer(&log);
  LinuxSystem sys({});
  EXPECT_FALSE(sys.RunShell());  // no renderer
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  sys.SetShellTerminal({&renderer, p[0], nullptr, nullptr});
  EXPECT_FALSE(sys.RunShell());  // not a tty
  EXPECT_EQ(log, "");
  close(p[0]);
  close(p[1]);
}

TEST(LinuxSystemTest, ShellRunsOnTheSysopsTerminalAndHandsItBack) {
  testing::PtyPair pty;
  ASSERT_TRUE(pty.Ok());
  ScopedEnv shell("SHELL", "/bin/sh");
  std::string log;
  RecordingRenderer renderer(&log);
  LinuxSystem sys({});
  sys.SetShellTerminal({&renderer, pty.slave, [&] { log += "restore "; }, [&] { log += "raw "; }});
  struct sigaction before, after;
  sigaction(SIGINT, nullptr, &before);

  // The sysop's typing waits in the terminal until the shell reads it.
  pty.Type("echo shell-$((6*7)); exit\n");
  EXPECT_TRUE(sys.RunShell());
  EXPECT_EQ(log, "suspend restore resume raw ");
  EXPECT_NE(testing::ReadUntil(pty.master, "shell-42").find("shell-42"), std::string::npos);
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace vantrel
