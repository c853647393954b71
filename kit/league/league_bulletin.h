#pragma once
// The league's bulletins in the style of the top-ten ones: LEAGUE.BLT
// (plain) and LEAGUEG.BLT (ANSI), 21 lines with CR LF line ends: heading,
// the season's ten best players (name, board, score, date), its five best
// boards, and last season's winners.

#include <string>
#include <vector>

#include "kit/league/league_packet.h"
#include "kit/platform/clock.h"

namespace vantrel {

constexpr const char* kLeagueBulletinName = "LEAGUE.BLT";
constexpr const char* kLeagueAnsiBulletinName = "LEAGUEG.BLT";
constexpr size_t kLeagueBulletinLines = 21;
constexpr size_t kLeagueBulletinBoards = 5;

// The bulletin's lines, without line ends. `seasons` holds the current
// season first and the previous one after it (either may be missing).
std::vector<std::string> LeagueBulletinLines(const std::string& doorTitle,
                                             const std::string& league, const WallTime& now,
                                             const std::vector<LeagueSeason>& seasons);

// The foreground colour (PC numbers) of each of the 21 lines, as the quit
// sequence shows them; the ANSI bulletin uses the same.
int LeagueBulletinColour(size_t index);

std::string PlainLeagueBulletin(const std::vector<std::string>& lines);
std::string AnsiLeagueBulletin(const std::vector<std::string>& lines);

}  // namespace vantrel
