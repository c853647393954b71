#pragma once
// The error trap: a run-time failure that no code handles ends the call
// with a banner and the error's name on the local screen and one line in the
// error log "VANTREL.ERR", which also goes to standard error and the system
// log with the failure's detail. Nothing is written back to the BBS.

#include <string>

#include "kit/call_end.h"
#include "kit/failure.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct Kit;

// The name the error screen shows for an error code ("Undefined error" for
// codes outside the table).
const char* ErrorName(int code);

// The error log line for code and location at time `t`, with its CR LF.
std::string ErrorLogLine(int code, int location, const WallTime& t);

// Appends the error log line for code and location, now, to "VANTREL.ERR"
// in one locked write, so that lines from several nodes never mix. The same
// line, without its line end and followed by `detail` (the file and why),
// goes to the system's report (standard error and the system log); so does
// a log that cannot be written, with its path and the reason.
void LogError(Kit& kit, int code, int location, const std::string& detail = {});

// Carries out a failure's end, as RunCall does: the error screen with the
// error's name, the log line (LogError; the detail led by the module's name)
// and the line released. Nothing is written back.
void ReportFailure(Kit& kit, Module module, const Failure& failure);

}  // namespace vantrel
