#include "kit/platform/signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "kit/platform/fd_line.h"

namespace vantrel {
namespace {

// Signal handlers are for the whole process: each case runs in a child.
using SignalsDeathTest = ::testing::Test;

bool PipeReadable() {
  pollfd p{SignalPipeFd(), POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST_F(SignalsDeathTest, StopSignalsEndTheCallThroughTheLine) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    EXPECT_EXIT(
        {
          InstallSignalHandlers();
          int sv[2];
          socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
          FdLineOptions o;  // the real stop flag
          o.lineSetting = "fd:" + std::to_string(sv[0]);
          FdLine line(o);
          std::string error;
          bool ok =
              line.Open(1, 0, &error) && !line.CarrierLost() && !StopRequested() && !PipeReadable();
          raise(sig);
          ok = ok && StopRequested() && PipeReadable() && line.CarrierLost() && !line.Send("x");
          DrainSignalPipe();
          ok = ok && !PipeReadable() && StopRequested();
          _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(SignalsDeathTest, ResizeIsTakenOnceAndStopsNothing) {
  EXPECT_EXIT(
      {
        InstallSignalHandlers();
        InstallSignalHandlers();  // twice is harmless
        bool ok = !TakeResize();
        raise(SIGWINCH);
        ok = ok && PipeReadable() && TakeResize() && !TakeResize() && !StopRequested();
        _exit(ok ? 0 : 1);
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
        bool ok = write(p[1], "x", 1) < 0 && errno == EPIPE;
        _exit(ok ? 0 : 1);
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
        bool ok = fd >= 0 && write(fd, "0123456789ABCDEF", 16) == 10 && write(fd, "GHIJ", 4) < 0 &&
                  errno == EFBIG;
        _exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vantrel
