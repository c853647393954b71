#pragma once
// quillory --league status: what this board knows of its league.

#include "kit/league/league_run.h"

namespace vantrel {

// Prints the scores not yet sent (or, on the hub, not yet in the table),
// the last packet sent and received, and on the hub each member's last
// packet. The exit code.
int LeagueStatus(const LeagueRun& run);

}  // namespace vantrel
