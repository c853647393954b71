#include "kit/platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

#include "kit/platform/fd_line.h"

namespace vantrel {
namespace {

// Signal handlers are for the whole process: each case runs in a child.
using SignalsDeathTest = ::testing::Test;

// A wait that ends at once when a handled signal is held (and takes it),
// otherwise after a moment.
bool SignalTaken() {
  return PollWithSignals(nullptr, 0, 5000) < 0 && errno == EINTR;
}

// A check inside a child: the first that fails names itself on standard
// error, which the parent's failure shows, and ends the child with 1.
void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "failed: %s\n", what);
  _exit(1);
}

// A line on one end of a socket pair whose other end stays open and unread,
// stopped by the real stop flag.
struct SocketLine {
  explicit SocketLine(int64_t stallLimitMs = kSendStallLimitMs) : line(Options(stallLimitMs)) {
    std::string error;
    opened = line.Open(1, 0, &error);
  }
  FdLineOptions Options(int64_t stallLimitMs) {
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    FdLineOptions o;
    o.lineSetting = "fd:" + std::to_string(sv[0]);
    o.sendStallLimitMs = stallLimitMs;
    return o;
  }
  int sv[2] = {-1, -1};  // before `line`, whose options make the pair
  FdLine line;
  bool opened = false;
};

TEST_F(SignalsDeathTest, StopSignalsEndTheCallThroughTheLine) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          SocketLine socket;
          FdLine& line = socket.line;
          Require(socket.opened, "the line opens");
          Require(!line.CarrierLost(), "carrier before the signal");
          Require(!StopRequested(), "no stop before the signal");
          raise(sig);
          // Held while the door does anything but wait.
          Require(!StopRequested(), "no handler outside a wait");
          Require(line.Send("x"), "a send goes out before the wait");
          Require(SignalTaken(), "the wait takes the signal");
          Require(StopRequested(), "the signal requests a stop");
          Require(line.CarrierLost(), "the line reports carrier loss");
          Require(!line.Send("x"), "a send fails after the stop");
          Require(StopRequested(), "the stop stays");
          _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// A send to a caller who stopped reading waits for the line, up to the stall
// limit; a stop must end that wait at once, not when the limit runs out.
TEST_F(SignalsDeathTest, StopEndsASendThatWaitsForThePeer) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        SocketLine socket(30000);
        FdLine& line = socket.line;
        Require(socket.opened, "the line opens");
        raise(SIGTERM);  // held until the send has to wait
        timespec start;
        timespec end;
        clock_gettime(CLOCK_MONOTONIC, &start);
        Require(!line.Send(std::string(4 << 20, 'x')), "the send fails");
        clock_gettime(CLOCK_MONOTONIC, &end);
        Require(end.tv_sec - start.tv_sec < 15, "the stop ends the send's wait");
        Require(StopRequested() && line.CarrierLost(), "the stop is the lost carrier");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SignalsDeathTest, ResizeIsTakenOnceAndStopsNothing) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        InstallSignalHandlers();  // twice is harmless
        Require(!TakeResize(), "no resize before the signal");
        raise(SIGWINCH);
        Require(SignalTaken(), "the signal ends a wait");
        Require(PollWithSignals(nullptr, 0, 20) == 0, "the next wait sleeps its time");
        Require(TakeResize(), "the resize is taken");
        Require(!TakeResize(), "the resize is taken once");
        Require(!StopRequested(), "a resize requests no stop");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SignalsDeathTest, BrokenPipeDoesNotKillTheDoor) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        int p[2];
        pipe(p);
        close(p[0]);
        Require(write(p[1], "x", 1) < 0 && errno == EPIPE, "the write fails with EPIPE");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// ulimit -f would otherwise kill the door in the middle of writing a file.
TEST_F(SignalsDeathTest, FileSizeLimitFailsTheWriteInsteadOfKillingTheDoor) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 10;
        setrlimit(RLIMIT_FSIZE, &limit);
        char path[] = "/tmp/vantrel-fsize-XXXXXX";
        int fd = mkstemp(path);
        unlink(path);
        Require(fd >= 0, "the scratch file opens");
        Require(write(fd, "0123456789ABCDEF", 16) == 10, "the write stops at the limit");
        Require(write(fd, "GHIJ", 4) < 0 && errno == EFBIG, "the next write fails with EFBIG");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantrel
