#pragma once
// The process's signals as a door needs them: a hang-up (SIGHUP), a request
// to stop from the BBS (SIGTERM) or from a terminal outside the door (SIGINT)
// ends the call in order; SIGPIPE never kills the door (a write to a closed
// pipe or socket is a lost carrier, reported by the line), nor does SIGXFSZ
// (a write beyond the file-size limit fails instead); SIGWINCH asks the
// renderer to redraw.
//
// The handled signals are blocked outside the door's waits, and every wait
// sleeps in PollWithSignals, which lets them through for as long as it
// sleeps: a signal that arrived since the last wait is delivered as the next
// one starts and ends it at once, one that arrives during a wait ends it.
// No signal is lost between looking at the flags and going to sleep, and no
// handler ever interrupts the door's other system calls.

#include <poll.h>

#include <cstdint>

namespace vantrel {

// Installs the handlers and blocks the handled signals. Safe to call more
// than once.
void InstallSignalHandlers();
// Sets SIGPIPE to be ignored. Safe to call more than once; also done by
// InstallSignalHandlers.
void IgnoreSigpipe();
// True once SIGHUP, SIGTERM or SIGINT has arrived. Stays true.
bool StopRequested();
// True when SIGWINCH arrived since the last call; clears the flag.
bool TakeResize();
// poll() for up to `timeoutMs` (negative: no limit) during which the handled
// signals are delivered: one that is pending or arrives meanwhile runs its
// handler and ends the poll (-1 with EINTR). Before InstallSignalHandlers,
// a plain poll.
int PollWithSignals(pollfd* fds, nfds_t count, int64_t timeoutMs);
// Runs the handlers of the handled signals that arrived since the last wait,
// without waiting.
void TakePendingSignals();
// Gives the calling process the signal mask the door was started with; for
// a child about to exec (async-signal-safe). Nothing before
// InstallSignalHandlers.
void RestoreStartingSignalMask();

}  // namespace vantrel
