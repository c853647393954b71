#pragma once
// Start-up of a call: the command line, the door's configuration file, the
// drop file the BBS wrote, and the line to the caller.

#include <string>

#include "kit/failure.h"

namespace vantrel {

struct Kit;

// What reading the call's set-up found.
struct CallLoad {
  enum Outcome {
    kOk,
    kNoConfigFile,     // no configuration path on the command line
    kUnknownDropFile,  // the configured drop-file name is none of the known formats
    kFailed,           // a file could not be read; see failure
  } outcome = kOk;
  Failure failure;
  bool readerFailed = false;  // the failure came from the drop-file reader
};

// Reads the command-line tail, the configuration file and the drop file into
// the call record, up to completing firstName and deciding localMode. Opens
// no line and touches no screen.
CallLoad LoadCall(Kit& kit, const std::string& commandTail);

// DoorStart: LoadCall on the system's command line, then the screens for its
// failures, the cleared screen and the open line. Returns only when the call
// can go on.
void DoorStart(Kit& kit);

// Probes the caller's terminal for ANSI with a cursor-position request; sets
// ansiDetected when it answers within 2 seconds (always when local).
// With the character set `auto`, a terminal that answered in full is asked
// its character set too (ProbeCharset), within the same 2 seconds.
void DetectAnsi(Kit& kit);

}  // namespace vantrel
