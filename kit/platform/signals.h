#pragma once
// The process's signals as a door needs them: a hang-up (SIGHUP), a request
// to stop from the BBS (SIGTERM) or from a terminal outside the door (SIGINT)
// ends the call in order; SIGPIPE never kills the door (a write to a closed
// pipe or socket is a lost carrier, reported by the line), nor does SIGXFSZ
// (a write beyond the file-size limit fails instead); SIGWINCH asks the
// renderer to redraw. Every handled signal also writes one byte to a
// self-pipe, so a sleeping poll() wakes up even when the signal arrives just
// before it starts.

namespace vantrel {

// Installs the handlers and creates the self-pipe. Safe to call more than once.
void InstallSignalHandlers();
// Sets SIGPIPE to be ignored. Safe to call more than once; also done by
// InstallSignalHandlers.
void IgnoreSigpipe();
// True once SIGHUP, SIGTERM or SIGINT has arrived. Stays true.
bool StopRequested();
// True when SIGWINCH arrived since the last call; clears the flag.
bool TakeResize();
// Read end of the self-pipe (non-blocking), or -1 before InstallSignalHandlers.
int SignalPipeFd();
// Reads what is waiting in the self-pipe, without waiting.
void DrainSignalPipe();

}  // namespace vantrel
