#include "kit/platform/linux_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "kit/platform/renderer.h"
#include "kit/platform/signals.h"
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

// The door's own status line of its blocked signals, as /proc shows it.
std::string BlockedSignals() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigBlk:", 0) == 0) return line;
  return "";
}

// A check inside a child: the first that fails names itself on standard
// error, which the parent's failure shows, and ends the child with 1.
void Require(bool ok, const std::string& what) {
  if (ok) return;
  fprintf(stderr, "failed: %s\n", what.c_str());
  _exit(1);
}

// The door blocks its handled signals outside its waits: the shell must
// still start with the mask the BBS gave the door, a Ctrl-C while it runs
// must stay in the shell, and a stop that comes before or while it runs
// must still end the call afterwards. Signals are the whole process's:
// each case runs in a child, with its real handlers.
using LinuxSystemDeathTest = ::testing::Test;

TEST_F(LinuxSystemDeathTest, ShellKeepsTheDoorsSignalMaskAndItsStops) {
  struct Case {
    const char* name;
    bool raiseBefore;     // SIGINT arrives after the last wait, before the shell
    const char* inShell;  // what the shell does to the door first
    bool stop;            // the call is to end after the shell
  } cases[] = {
      {"nothing happens", false, "", false},
      {"Ctrl-C in the shell", false, "kill -INT $PPID", false},
      {"SIGTERM while the shell runs", false, "kill -TERM $PPID", true},
      {"SIGHUP while the shell runs", false, "kill -HUP $PPID", true},
      {"SIGINT before the shell", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          // The BBS started the door with SIGUSR1 blocked.
          sigset_t bbs;
          sigemptyset(&bbs);
          sigaddset(&bbs, SIGUSR1);
          sigprocmask(SIG_BLOCK, &bbs, nullptr);
          std::string started = BlockedSignals();
          InstallSignalHandlers();
          Require(BlockedSignals() != started, "the handled signals are blocked");

          char folder[] = "/tmp/vantrel-shell-XXXXXX";
          Require(mkdtemp(folder) != nullptr, "the scratch folder is made");
          std::string shellPath = std::string(folder) + "/shell";
          std::ofstream(shellPath) << "#!/bin/sh\n"
                                   << c.inShell << "\nexec grep SigBlk /proc/self/status\n";
          chmod(shellPath.c_str(), 0700);
          setenv("SHELL", shellPath.c_str(), 1);

          testing::PtyPair pty;
          Require(pty.Ok(), "the terminal opens");
          std::string log;
          RecordingRenderer renderer(&log);
          LinuxSystem sys({});
          sys.SetShellTerminal({&renderer, pty.slave, nullptr, nullptr});
          if (c.raiseBefore) raise(SIGINT);
          Require(sys.RunShell(), "the shell runs");
          std::string shown = testing::ReadUntil(pty.master, "\n");
          std::filesystem::remove_all(folder);
          Require(shown.find(started) != std::string::npos,
                  "the shell's mask is the door's starting one: " + shown + " not " + started);
          TakePendingSignals();
          Require(StopRequested() == c.stop, c.stop ? "the stop is kept" : "no stop");
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace vantrel
