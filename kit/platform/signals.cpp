#include "kit/platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace vantrel {
namespace {

// Lock-free atomics are safe to touch from a signal handler.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_resize{false};
std::atomic<int> g_pipeRead{-1};
std::atomic<int> g_pipeWrite{-1};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void WakeSleeper() {
  int fd = g_pipeWrite.load();
  if (fd < 0) return;
  int saved = errno;
  char byte = 1;
  // A full pipe already holds a wake-up; losing this byte loses nothing.
  [[maybe_unused]] ssize_t n = ::write(fd, &byte, 1);
  errno = saved;
}

void OnStop(int) {
  g_stop.store(true);
  WakeSleeper();
}

void OnResize(int) {
  g_resize.store(true);
  WakeSleeper();
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // Restarted system calls keep ordinary reads and writes from failing with
  // EINTR on a window resize; poll() is never restarted, so waits still wake.
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void IgnoreSigpipe() {
  ::signal(SIGPIPE, SIG_IGN);
}

void InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    g_pipeRead.store(fds[0]);
    g_pipeWrite.store(fds[1]);
  }
  IgnoreSigpipe();
  // A file-size limit (ulimit -f) would otherwise kill the door in the middle
  // of a write; ignored, the write fails with EFBIG and reaches the error trap
  // like a full disk, with the old file still whole.
  ::signal(SIGXFSZ, SIG_IGN);
  Handle(SIGHUP, OnStop);
  Handle(SIGTERM, OnStop);
  Handle(SIGINT, OnStop);
  Handle(SIGWINCH, OnResize);
}

bool StopRequested() {
  return g_stop.load();
}

bool TakeResize() {
  return g_resize.exchange(false);
}

int SignalPipeFd() {
  return g_pipeRead.load();
}

void DrainSignalPipe() {
  int fd = g_pipeRead.load();
  if (fd < 0) return;
  char buf[64];
  while (::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace vantrel
