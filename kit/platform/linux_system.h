#pragma once
// The operating system on Linux: the command line, the environment, the
// kernel's version and the sysop's interactive shell.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kit/platform/system.h"

namespace vantrel {

class Renderer;

// What the shell needs to borrow the sysop's terminal and give it back.
struct ShellTerminal {
  Renderer* renderer = nullptr;        // none: there is no local terminal
  int fd = 0;                          // the sysop's terminal
  std::function<void()> restoreModes;  // the keyboard puts back the terminal's modes
  std::function<void()> rawModes;      // and takes its own again
};

class LinuxSystem : public System {
 public:
  // `args` are the program's arguments after its name.
  explicit LinuxSystem(std::vector<std::string> args);
  LinuxSystem(int argc, char** argv);
  // Writes the reports held back for the sysop's terminal (ReportToSysop).
  ~LinuxSystem() override;

  // The arguments joined by single blanks.
  std::string CommandTail() const override;
  std::string Env(const std::string& name) const override;
  // Runs $SHELL (or /bin/sh) on the sysop's terminal and waits for it: the
  // renderer is suspended and the terminal's modes put back first, and both
  // taken again afterwards. The door's handlers of SIGINT and SIGQUIT are set
  // aside meanwhile, so a Ctrl-C in the shell stays in the shell; the shell
  // starts with the signal mask the door was started with. False when
  // there is no renderer, the terminal is not a tty, or no process can be
  // started.
  bool RunShell() override;
  // Major and minor version of the kernel, the major at least 3 (a DOS
  // version check must pass).
  std::pair<int, int> Version() const override;
  // A SIGHUP, SIGTERM or SIGINT has arrived (signals.h).
  bool StopRequested() const override;
  void StartupOver() override;
  // To the system log (syslog, as "quillory") at once, and with a line end
  // to standard error: at once, unless standard error is the sysop's
  // terminal while the renderer draws on it; those lines are written when
  // the system object ends, after the renderer has given the terminal back.
  void ReportToSysop(const std::string& message) override;
  // fstat: an open descriptor whose file is a socket.
  bool IsOpenSocket(int fd) const override;

  void SetShellTerminal(ShellTerminal terminal) { terminal_ = std::move(terminal); }
  // Asked before each report: true while standard error is the caller's
  // line (a BBS that gives the door the caller's terminal or socket as
  // standard error too), which then gets nothing of it.
  void SetStandardErrorIsLine(std::function<bool()> check) {
    standardErrorIsLine_ = std::move(check);
  }

 private:
  std::vector<std::string> args_;
  ShellTerminal terminal_;
  std::vector<std::string> heldReports_;
  std::function<bool()> standardErrorIsLine_;
};

// "6.1.0-18-amd64" -> {6, 1}; at least {3, 0}.
std::pair<int, int> KernelVersion(const std::string& release);

}  // namespace vantrel
