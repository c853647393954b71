#include "kit/platform/line_choice.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "tests/support/file_fault_testing.h"
#include "tests/support/pty_testing.h"

namespace vantrel {
namespace {

TEST(LineChoiceTest, ChoosesTheLineFromTheSettingAndThePort) {
  using K = LineChoice::Kind;
  struct Case {
    const char* env;
    int port;
    K kind;
    std::string device;
    int fd;
    bool telnet;
  } cases[] = {
      {"", 1, K::kDevice, "/dev/ttyS0", -1, false},
      {"", 4, K::kDevice, "/dev/ttyS3", -1, false},
      {"/dev/ttyUSB0", 9, K::kDevice, "/dev/ttyUSB0", -1, false},  // the port no longer matters
      {"/dev/pts/3", 1, K::kDevice, "/dev/pts/3", -1, false},
      {"stdio", 1, K::kStdio, "", 0, false},
      {"  STDIO ", 1, K::kStdio, "", 0, false},
      {"fd:5", 1, K::kFd, "", 5, false},
      {"fd:0", 1, K::kFd, "", 0, false},
      {"telnet-fd:6", 7, K::kFd, "", 6, true},
      {"Telnet-FD:12", 1, K::kFd, "", 12, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.env + "' port " + std::to_string(c.port));
    std::string error;
    LineChoice s = ParseLineChoice(c.env, c.port, &error);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.device, c.device);
    EXPECT_EQ(s.readFd, c.fd);
    if (c.kind == K::kStdio) {
      EXPECT_EQ(s.writeFd, 1);
    } else {
      EXPECT_EQ(s.writeFd, c.fd);
    }
    EXPECT_EQ(s.telnet, c.telnet);
    EXPECT_EQ(s.negotiate, c.telnet);  // the door is the telnet server on telnet-fd:N
    EXPECT_EQ(error, "");
  }
}

TEST(LineChoiceTest, RefusesWhatNamesNoLine) {
  struct Case {
    const char* env;
    int port;
    const char* inMessage;
  } cases[] = {
      {"", 5, "COM5 has no serial device here; set VANTREL_LINE to name the line"},
      {"", 0, "COM0 has no serial device here"},
      {"   ", 12, "COM12"},
      {"fd:", 1, "does not name a file descriptor"},
      {"fd:x", 1, "does not name a file descriptor"},
      {"fd:-1", 1, "does not name a file descriptor"},
      {"fd:3 ", 1, ""},  // trailing blanks are trimmed: valid
      {"fd:99999999999", 1, "does not name a file descriptor"},
      {"telnet-fd:", 1, "does not name a file descriptor"},
      {"ttyS1", 1, "is not understood"},
      {"socket", 1, "is not understood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.env + "'");
    std::string error;
    LineChoice s = ParseLineChoice(c.env, c.port, &error);
    if (*c.inMessage == '\0') {
      EXPECT_NE(s.kind, LineChoice::Kind::kNone);
      continue;
    }
    EXPECT_EQ(s.kind, LineChoice::Kind::kNone);
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
  }
}

// The same terminal however it was opened, the same socket or pipe through a
// duplicate; never the other end of a pair nor another terminal.
TEST(LineChoiceTest, TellsWhetherADescriptorIsTheCallersLine) {
  testing::PtyPair caller, other;
  ASSERT_TRUE(caller.Ok() && other.Ok());
  int secondOpen = ::open(caller.slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int sockets[2], pipeEnds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  ASSERT_EQ(::pipe(pipeEnds), 0);
  int socketCopy = ::dup(sockets[0]);
  auto fdLine = [](int fd) {
    std::string error;
    return ParseLineChoice("fd:" + std::to_string(fd), 1, &error);
  };
  std::string error;
  LineChoice device = ParseLineChoice(caller.slavePath, 1, &error);
  struct Case {
    const char* name;
    int fd;
    LineChoice line;
    bool same;
  } cases[] = {
      {"the pty opened again", secondOpen, fdLine(caller.slave), true},
      {"the pty by its path", secondOpen, device, true},
      {"another pty", other.slave, device, false},
      {"a duplicate of the socket", socketCopy, fdLine(sockets[0]), true},
      {"the socket's other end", sockets[1], fdLine(sockets[0]), false},
      {"the pipe's write end", pipeEnds[1], fdLine(pipeEnds[0]), true},
      {"no line", secondOpen, LineChoice{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsCallerLine(c.fd, c.line), c.same);
  }
  for (int fd : {secondOpen, sockets[0], sockets[1], pipeEnds[0], pipeEnds[1], socketCopy})
    ::close(fd);
}

TEST(LineChoiceTest, SaysWhatADescriptorIsWhenItCarriesNoCaller) {
  testing::ScratchFolder dir;
  dir.Write("in.txt", "hello");
  int file = ::open(dir.Path("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  testing::PtyPair pty;
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  EXPECT_EQ(NotALineInput(pty.slave), "");
  EXPECT_EQ(NotALineInput(pipeEnds[0]), "");
  EXPECT_EQ(NotALineInput(file), dir.Path("in.txt") + ", a regular file");
  EXPECT_NE(NotALineInput(folder).find(", a folder"), std::string::npos);
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(dir.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    int null = ::open(dir.Path("null").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(NotALineInput(null), dir.Path("null") + ", a device that is not a terminal");
    ::close(null);
  }
  for (int fd : {file, folder, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

}  // namespace
}  // namespace vantrel
