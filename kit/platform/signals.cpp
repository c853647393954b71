#include "kit/platform/signals.h"

#include <signal.h>

#include <atomic>
#include <ctime>

namespace vantrel {
namespace {

// Lock-free atomics are safe to touch from a signal handler.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_resize{false};
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr int kHandled[] = {SIGHUP, SIGTERM, SIGINT, SIGWINCH};

// Set once by InstallSignalHandlers, read-only afterwards.
bool g_installed = false;
sigset_t g_startMask;  // what the door was started with (the BBS's choice)
sigset_t g_waitMask;   // the same without the handled signals: a wait's mask

void OnStop(int) {
  g_stop.store(true);
}

void OnResize(int) {
  g_resize.store(true);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  // Handlers run only inside a wait, which is never restarted; should one
  // ever run elsewhere, an ordinary read or write is restarted.
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

}  // namespace

void IgnoreSigpipe() {
  ::signal(SIGPIPE, SIG_IGN);
}

void InstallSignalHandlers() {
  if (g_installed) return;
  IgnoreSigpipe();
  // A file-size limit (ulimit -f) would otherwise kill the door in the middle
  // of a write; ignored, the write fails with EFBIG and reaches the error trap
  // like a full disk, with the old file still whole.
  ::signal(SIGXFSZ, SIG_IGN);
  // Blocked before the handlers are in place: one that comes in between
  // waits for the first wait, which finds the handler.
  sigset_t handled;
  sigemptyset(&handled);
  for (int sig : kHandled) sigaddset(&handled, sig);
  ::pthread_sigmask(SIG_BLOCK, &handled, &g_startMask);
  g_waitMask = g_startMask;
  for (int sig : kHandled) sigdelset(&g_waitMask, sig);
  g_installed = true;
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

int PollWithSignals(pollfd* fds, nfds_t count, int64_t timeoutMs) {
  timespec limit = {static_cast<time_t>(timeoutMs / 1000),
                    static_cast<long>(timeoutMs % 1000) * 1000000};
  return ::ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, g_installed ? &g_waitMask : nullptr);
}

void TakePendingSignals() {
  if (!g_installed) return;
  // A pending signal that the mask lets through is delivered before the
  // call returns.
  sigset_t held;
  ::pthread_sigmask(SIG_SETMASK, &g_waitMask, &held);
  ::pthread_sigmask(SIG_SETMASK, &held, nullptr);
}

void RestoreStartingSignalMask() {
  if (g_installed) ::sigprocmask(SIG_SETMASK, &g_startMask, nullptr);
}

}  // namespace vantrel
