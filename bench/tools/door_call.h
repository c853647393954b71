#pragma once
// A call as the measurement tools make one: the door in a folder of its own
// on a pseudo-terminal (DOOR.SYS) or a TCP socket (DOOR32.SYS), answered as a
// caller's terminal answers it, and a reference program on a line of its own.

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "bench_support.h"

namespace vantrel::bench {

// What the door prints around its prompts.
inline const std::string kProbe = "\x1b[6n";
inline const std::string kProbeReply = "\x1b[24;80R";
inline const std::string kPromptEnd = " to Quit: \x1b[0m";
inline const std::string kMenuAt = "\x1b[19;4f";
inline const std::string kQuizAt = "\x1b[16;25f";
inline const std::string kColorOff = "\x1b[0m";

// A door folder `name` in the work folder, for a caller with an hour left.
inline std::string Folder(const ToolOptions& o, const std::string& name) {
  std::string dir = o.work + "/" + name;
  MakeDoorFolder(dir, o.data, DoorSys("Jane Doe", 60));
  return dir;
}

// A door on its own pseudo-terminal.
struct DoorCall {
  Pty pty;
  std::string dir;
  pid_t pid = -1;
  std::string rx;

  void Start(const ToolOptions& o, const std::string& folder) {
    dir = folder;
    pty = Pty::Open();
    pid = Spawn({o.door, "door.cfg"}, dir, pty.slavePath);
  }
  // Answers the ANSI probe as a terminal does.
  void AnswerProbe() {
    if (!pty.ReadUntil(&rx, kProbe, 10000)) Fail("no ANSI probe from the door in " + dir);
    rx.clear();
    pty.Send(kProbeReply);
  }
  // Reads up to the menu prompt.
  void WaitForMenu() {
    if (!pty.ReadUntil(&rx, kPromptEnd, 15000)) Fail("no menu prompt from the door in " + dir);
    rx.clear();
  }
  void ReachMenu() {
    AnswerProbe();
    WaitForMenu();
  }
};

// A reference program on its own pseudo-terminal, started and ready (it
// sends "+" once its line is open).
struct Reference {
  Pty pty;
  pid_t pid = -1;

  void Start(const std::vector<std::string>& argv, const std::string& dir) {
    pty = Pty::Open();
    pid = Spawn(argv, dir, pty.slavePath);
    std::string rx;
    if (!pty.ReadUntil(&rx, "+", 5000)) Fail("reference " + argv[0] + " did not start");
  }
};

// The door on a DOOR32.SYS socket as a telnet BBS starts it: a TCP connection
// on 127.0.0.1 accepted here, the accepted end inherited as descriptor 3.
struct SocketCall {
  int caller = -1;
  pid_t pid = -1;
  std::string rx;

  void Start(const ToolOptions& o, const std::string& dir) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      Die("listening socket");
    caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Die("connect");
    ::fcntl(caller, F_SETFL, O_NONBLOCK);
    int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    if (accepted < 0) Die("accept");
    WriteFile(dir + "/DOOR32.SYS",
              "2\r\n3\r\n38400\r\nVantrel Bench BBS\r\n17\r\nJane Doe\r\nJanie\r\n100\r\n60\r\n"
              "1\r\n1\r\n");
    WriteFile(dir + "/door32.cfg", "DOOR32.SYS\r\nVantrel Bench BBS\r\nSam\r\nSysop\r\n");
    // No VANTREL_LINE: the DOOR32.SYS names the line, the socket on 3.
    pid = Spawn({o.door, "door32.cfg"}, dir, "", accepted);
    ::close(accepted);
  }
  // Reads until `want` has arrived and drops what came up to its end.
  bool ReadUntil(const std::string& want, int ms) {
    int64_t deadline = NowNs() + static_cast<int64_t>(ms) * 1000000;
    while (rx.find(want) == std::string::npos) {
      int64_t left = (deadline - NowNs()) / 1000000;
      if (left <= 0) return false;
      pollfd p{caller, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      ssize_t n = ::recv(caller, buf, sizeof buf, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      rx.append(buf, static_cast<size_t>(n));
    }
    rx.erase(0, rx.find(want) + want.size());
    return true;
  }
  void ReachMenu() {
    if (!ReadUntil(kProbe, 10000)) Fail("no ANSI probe from the door on a socket");
    if (::send(caller, kProbeReply.data(), kProbeReply.size(), MSG_NOSIGNAL) < 0) Die("send");
    if (!ReadUntil(kPromptEnd, 15000)) Fail("no menu prompt from the door on a socket");
  }
  void HangUp() {
    ::close(caller);
    caller = -1;
  }
};

}  // namespace vantrel::bench
