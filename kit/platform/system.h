#pragma once
// The operating system as the kit sees it: command line, environment, the
// interactive shell, the sysop's records of errors.

#include <optional>
#include <string>

namespace vantrel {

class System {
 public:
  virtual ~System() = default;
  // The command-line tail: the arguments joined by single blanks.
  virtual std::string CommandTail() const = 0;
  // Value of an environment variable; "" when it is not set.
  virtual std::string Env(const std::string& name) const = 0;
  // Runs the sysop's interactive shell on the local terminal and waits for
  // it. False when there is no local terminal to run it on.
  virtual bool RunShell() = 0;
  // Major and minor version of the operating system.
  virtual std::pair<int, int> Version() const = 0;
  // True once the program was asked to end (the BBS's SIGTERM, a SIGHUP of
  // the sysop's terminal). A remote call learns it as a lost carrier.
  virtual bool StopRequested() const { return false; }
  // Puts one line (no line end) where the sysop finds what went wrong
  // beside the error log, for a door without a screen too: standard error
  // and the system log.
  virtual void ReportToSysop(const std::string& message) = 0;
  // True when `fd` is an open descriptor of a socket (a BBS's hand-over).
  virtual bool IsOpenSocket(int /*fd*/) const { return false; }
  // Called once the call is set up and the door waits at its first menu:
  // memory only start-up needed may go back to the system.
  virtual void StartupOver() {}
};

}  // namespace vantrel
