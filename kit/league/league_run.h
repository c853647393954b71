#pragma once
// What the league's commands run with: the board's configuration, the
// clock, the time, where their output and their reports go.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "kit/league/league_config.h"
#include "kit/platform/clock.h"
#include "kit/platform/files.h"

namespace vantrel {

struct LeagueRun {
  const LeagueConfig* config = nullptr;
  Clock* clock = nullptr;
  int64_t now = 0;  // seconds since 1970, UTC
  WallTime local;   // the same moment in local time, for "last updated"
  std::string doorTitle;
  std::ostream* out = nullptr;
  // A fault or a rejected packet, one line: standard error and the system log.
  std::function<void(const std::string&)> report;
  int busyWaitMs = 10000;  // for the mailer's busy flag of a node
  int lockWaitMs = 60000;  // for another send or toss of this board
};

// Takes the lock, waiting up to `waitMs` on the clock while another process
// holds it: 0, EWOULDBLOCK after the wait, or the errno of its file.
int TakeLeagueLock(FileLock& lock, Clock& clock, int waitMs);

// Seconds since 1970 of a local wall time.
int64_t LeagueEpochOf(const WallTime& local);

// The file names of the league's packets: "league-a-7.qlp" from board A,
// "league-h-12-a.qlp" for the hub's standings to A.
std::string LeaguePacketFileName(const std::string& from, int64_t number,
                                 const std::string& to = "");

}  // namespace vantrel
