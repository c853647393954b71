#pragma once
// DOOR32.SYS (type 11), the 11-line drop file of today's BBS software: how
// the BBS handed over the line (local, serial or telnet, and its handle) and
// the caller. Read only, never written back.

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

// Reads the file at dropFilePath; sets dropFileType 11.
DropResult ReadDoor32Sys(CallState& call, const DropContext& ctx);

}  // namespace vantrel
