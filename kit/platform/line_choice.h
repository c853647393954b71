#pragma once
// Which line the door talks to the caller on. The serial port n is the device
// /dev/ttyS<n-1> unless the environment variable VANTREL_LINE names another:
//   /dev/...        a serial tty or the slave of a pseudo-terminal
//   stdio           standard input for reading, standard output for writing
//   fd:N            an inherited descriptor (socket, tty or pipe), read and written
//   telnet-fd:N     the same, speaking telnet (the door negotiates as the server)

#include <string>

namespace vantrel {

struct LineChoice {
  enum class Kind { kNone, kDevice, kStdio, kFd };
  Kind kind = Kind::kNone;
  std::string device;  // kDevice
  int readFd = -1;     // kStdio and kFd (the same descriptor for fd:N)
  int writeFd = -1;
  bool telnet = false;
  // The door offers to echo and to suppress go-ahead when the line opens:
  // only where the door is the telnet server itself (telnet-fd:N). A BBS
  // that hands its socket over has set the caller's terminal up already.
  bool negotiate = false;
  bool defaultDevice = false;  // the device came from the port number

  // "/dev/ttyS0", "stdio", "fd:5", "telnet-fd:5": how a message names the line.
  std::string Describe() const;
};

// Decides the line from the value of VANTREL_LINE ("" when unset) and the
// port number of the drop file. Blanks around the value are ignored; the
// words are taken in any case. On failure returns kind kNone and a message
// for the sysop in `error`.
LineChoice ParseLineChoice(const std::string& env, int port, std::string* error);

// True when the descriptors are one file: the same socket, pipe or file
// (device and inode), or the same terminal (a tty's device number, however
// it was opened).
bool SameFile(int a, int b);

// True when `fd` is the caller's line as `choice` names it: one of its
// descriptors, or the device it opens. A report written there would reach
// the caller's screen.
bool IsCallerLine(int fd, const LineChoice& choice);

// Empty when the descriptor can carry a caller's keys: a terminal, a socket
// or a pipe. Otherwise what it is instead, for the sysop ("/dev/null, a
// device that is not a terminal", "/bbs/in.txt, a regular file"): a BBS
// that starts the door without the caller on it (a WWIV chain left in its
// default mode) hands over the null device, which reads as a hang-up at once.
std::string NotALineInput(int fd);

}  // namespace vantrel
