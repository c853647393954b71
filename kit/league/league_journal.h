#pragma once
// The league journal, LEAGUE.JNL in the league's folder: every final score
// the quit sequence offers to the top ten, numbered, until `send` (on a
// member) or `toss` (on the hub) has taken it. Changed under the lock file
// LEAGUEJ.LCK and replaced whole, as the score file is, so calls on several
// nodes never lose an entry and a killed writer leaves the old journal or
// the new one.
//
//   QUILLORY-LEAGUE-JOURNAL 1
//   next 18                                      the next entry's number
//   score 17 2027-01-02T10:20:13Z 150 Jane Doe   number, time (UTC), score, name

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/league/league_packet.h"
#include "kit/platform/clock.h"

namespace vantrel {

constexpr const char* kLeagueJournalName = "LEAGUE.JNL";

struct LeagueJournalEntry {
  int64_t seq = 0;
  LeagueScore score;
};

struct LeagueJournal {
  int64_t next = 1;
  std::vector<LeagueJournalEntry> entries;
};

// How long a journal change waits for another process's (on the clock).
struct LeagueWait {
  Clock* clock = nullptr;  // none: the lock is tried once
  int timeoutMs = 2000;
  unsigned wake = kWakeNone;
  std::function<void()> afterWait = nullptr;
};

std::string LeagueJournalText(const LeagueJournal& journal);
bool ParseLeagueJournal(std::string_view text, LeagueJournal* journal, std::string* error);

// A caller's name as the journal keeps it: as the top ten enters it
// (printable, cut to a bulletin row's width, proper-cased), and trimmed.
std::string LeagueJournalName(const std::string& userName);

// Adds the score (its name already in journal form) as the next entry.
// "" or what went wrong (the file and why).
std::string AddToLeagueJournal(const std::string& folder, const LeagueScore& score,
                               const LeagueWait& wait);

// The journal as it stands (empty when there is none). "" or what went wrong.
std::string ReadLeagueJournal(const std::string& folder, LeagueJournal* journal,
                              const LeagueWait& wait);

// Drops the entries numbered up to `last`. "" or what went wrong.
std::string TrimLeagueJournal(const std::string& folder, int64_t last, const LeagueWait& wait);

}  // namespace vantrel
