#include "kit/platform/linux_system.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "kit/platform/renderer.h"
#include "kit/platform/signals.h"
#include "kit/platform/startup_pages.h"

namespace vantrel {
namespace {

// Signals the door handles or ignores and a shell must get in their default state.
constexpr int kResetInChild[] = {SIGHUP,   SIGTERM, SIGINT,  SIGQUIT, SIGPIPE,
                                 SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

[[noreturn]] void ExecShell(int terminalFd, const char* shell) {
  for (int sig : kResetInChild) ::signal(sig, SIG_DFL);
  // The door blocks its handled signals outside its waits; the shell gets
  // the mask the BBS started the door with.
  RestoreStartingSignalMask();
  if (terminalFd != 0) ::dup2(terminalFd, 0);
  if (terminalFd != 1) ::dup2(terminalFd, 1);
  if (terminalFd != 2) ::dup2(terminalFd, 2);
  char* argv[] = {const_cast<char*>(shell), nullptr};
  ::execvp(shell, argv);
  ::_exit(127);
}

// Gives the terminal's foreground back to the door's process group when the
// shell left it elsewhere; otherwise the door's next terminal access stops it.
void TakeForeground(int fd) {
  if (::tcgetpgrp(fd) == ::getpgrp()) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(fd, ::getpgrp());
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

LinuxSystem::LinuxSystem(std::vector<std::string> args) : args_(std::move(args)) {}

LinuxSystem::~LinuxSystem() {
  for (const std::string& text : heldReports_) std::fprintf(stderr, "%s\n", text.c_str());
}

void LinuxSystem::ReportToSysop(const std::string& text) {
  ::openlog("quillory", LOG_PID, LOG_USER);
  ::syslog(LOG_ERR, "%s", text.c_str());
  ::closelog();
  // Standard error on the caller's terminal, socket or pipe would put the
  // report on the caller's screen; the system log has it.
  if (standardErrorIsLine_ && standardErrorIsLine_()) return;
  if (terminal_.renderer && ::isatty(STDERR_FILENO)) {
    heldReports_.push_back(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

LinuxSystem::LinuxSystem(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
}

std::string LinuxSystem::CommandTail() const {
  std::string tail;
  for (const std::string& a : args_) {
    if (!tail.empty()) tail += ' ';
    tail += a;
  }
  return tail;
}

std::string LinuxSystem::Env(const std::string& name) const {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

std::pair<int, int> KernelVersion(const std::string& release) {
  // from_chars rather than sscanf: the scanf machinery is a large piece of the
  // C library that nothing else in the door runs, kept mapped for the call.
  const char* end = release.data() + release.size();
  int major = 0, minor = 0;
  auto [p, error] = std::from_chars(release.data(), end, major);
  if (error != std::errc() || major < 3) return {3, 0};
  if (p != end && *p == '.') std::from_chars(p + 1, end, minor);
  return {major, minor < 0 ? 0 : minor};
}

std::pair<int, int> LinuxSystem::Version() const {
  struct utsname u;
  if (::uname(&u) != 0) return {3, 0};
  return KernelVersion(u.release);
}

bool LinuxSystem::RunShell() {
  const ShellTerminal& t = terminal_;
  if (!t.renderer || !::isatty(t.fd)) return false;
  std::string shell = Env("SHELL");
  if (shell.empty()) shell = "/bin/sh";
  bool wasForeground = ::tcgetpgrp(t.fd) == ::getpgrp();

  t.renderer->Suspend();
  if (t.restoreModes) t.restoreModes();
  std::fflush(nullptr);

  // As system() does: the door ignores the terminal's interrupt keys while it
  // waits. Ignoring SIGINT throws a pending one away, so a stop that came
  // since the last wait is taken first; and SIGINT is unblocked meanwhile,
  // because a blocked signal is kept pending even while ignored and would
  // end the call once the handler is back.
  TakePendingSignals();
  struct sigaction ignore = {}, oldInt, oldQuit;
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  sigset_t interrupt, heldMask;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::pthread_sigmask(SIG_UNBLOCK, &interrupt, &heldMask);

  pid_t pid = ::fork();
  if (pid == 0) ExecShell(t.fd, shell.c_str());
  if (pid > 0) {
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }

  ::pthread_sigmask(SIG_SETMASK, &heldMask, nullptr);
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  if (wasForeground) TakeForeground(t.fd);
  t.renderer->Resume();
  if (t.rawModes) t.rawModes();
  return pid > 0;
}

void LinuxSystem::StartupOver() {
  ReleaseStartupPages();
}

bool LinuxSystem::StopRequested() const {
  return vantrel::StopRequested();
}

bool LinuxSystem::IsOpenSocket(int fd) const {
  struct stat st;
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace vantrel
