#pragma once
// quillory --league toss: every league packet ("*.qlp") in the mailer's
// inbound. The hub applies its members' scores (and its own journal) to the
// league table and sends every member one signed standings packet; a member
// takes the hub's standings. Both then write LEAGUE.BLT and LEAGUEG.BLT.
//
// A packet that is unsigned, tampered, from an unknown board, replayed,
// malformed or over the size cap is moved to "bad/" beside the inbound,
// with one report naming the file and the reason. One that was applied
// already (delivered twice, or left by a toss killed after its table was
// written) is removed without a report.
//
// The whole toss holds LEAGUE.LCK, so two tosses never both apply a
// packet; the table is replaced whole before any packet is removed, so a
// toss killed at any moment leaves every score counted once.

#include <string>
#include <vector>

#include "kit/league/league_packet.h"
#include "kit/league/league_run.h"

namespace vantrel {

// The toss; the exit code (0 also when the inbound held no packet).
int LeagueToss(const LeagueRun& run);

// Writes both bulletins from the standings. "" or what went wrong.
std::string WriteLeagueBulletins(const LeagueRun& run, const std::vector<LeagueSeason>& seasons);

}  // namespace vantrel
