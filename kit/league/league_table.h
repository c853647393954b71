#pragma once
// The league table, LEAGUE.TAB in the league's folder. On the hub: every
// player's best score of the current and the previous season, from which
// the standings are ranked. On a member: the last standings the hub sent.
// On both: what has been applied (packet numbers and hashes), so a packet
// that comes again is recognised.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/league/league_packet.h"

namespace vantrel {

constexpr const char* kLeagueTableName = "LEAGUE.TAB";

// A packet applied from a board: the latest toss's packets of each board
// are kept.
struct LeagueApplied {
  std::string board;
  int64_t number = 0;
  int64_t at = 0;  // when it was applied
  std::string hash;
};

struct LeagueTable {
  int64_t standingsNumber = 0;  // hub: the last standings packet made
  int64_t standingsAt = 0;
  bool standingsPending = false;  // hub: the table changed since standings last went out
  int64_t journalApplied = 0;     // hub: its own journal is in the table up to this entry
  std::string season;             // hub: the current season when the table was last written
  std::vector<LeagueApplied> applied;
  // Hub: season -> player key (board, name in upper case) -> best score.
  std::map<std::string, std::unordered_map<std::string, LeaguePlayer>> best;
  // Member: the standings received, the current season first.
  std::vector<LeagueSeason> standings;

  // The highest packet number applied from the board (0: none yet).
  int64_t LastNumber(std::string_view board) const;
  // True when a packet with this hash from this board was applied already.
  bool WasApplied(std::string_view board, std::string_view hash) const;
  // Records the packets applied from one board in this toss, in place of
  // those of its earlier tosses.
  void SetApplied(const std::string& board, std::vector<LeagueApplied> packets);
};

// The season a toss at `now` calls current: now's, or a later one the
// table already holds (a board whose clock runs ahead).
std::string LeagueCurrentSeason(const LeagueTable& table, int64_t now);

// Drops every season but `current` and the one before it.
void LeagueKeepSeasons(LeagueTable& table, const std::string& current);

// Enters a score for a player of `board` into its season, keeping the
// player's best (an equal score keeps the earlier date). False when the
// score's season is older than the previous one, so it counts for nothing.
bool LeagueEnterScore(LeagueTable& table, const std::string& current, const std::string& board,
                      const LeagueScore& score);

// The standings of the two seasons, the current first: the ten best players
// (higher score first, then the earlier, then by board and name) and every
// board ranked by the total of its players' best scores (then by ID).
// `boards` gives the boards of the league, ID -> name; each is ranked even
// without players.
std::vector<LeagueSeason> LeagueStandings(const LeagueTable& table, const std::string& current,
                                          const std::map<std::string, std::string>& boards);

std::string LeagueTableText(const LeagueTable& table);
// False with `error` (naming the line) when the text is no table.
bool ParseLeagueTable(std::string_view text, LeagueTable* table, std::string* error);

}  // namespace vantrel
