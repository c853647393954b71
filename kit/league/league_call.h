#pragma once
// The league during a call: the final score into the journal and the
// standings after the local top ten. A call never waits on the league and
// never fails by it: without league.cfg nothing happens, and a league
// fault is reported (error log, standard error, system log) while the call
// goes on.

#include <cstdint>

namespace vantrel {

struct Kit;

// Adds the caller's final score (offered to the top ten, whether or not it
// gets in) to the league journal.
void LeagueJournalAdd(Kit& kit, int32_t score);

// One screen of the league's standings (LEAGUE.BLT) in the top ten's
// colours, and the pause prompt.
void LeagueStandingsScreen(Kit& kit);

}  // namespace vantrel
