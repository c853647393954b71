#include "kit/league/league_status.h"

#include <cerrno>

#include "kit/league/league_journal.h"
#include "kit/league/league_send.h"
#include "kit/league/league_table.h"
#include "kit/platform/files.h"

namespace vantrel {

int LeagueStatus(const LeagueRun& run) {
  const LeagueConfig& c = *run.config;
  std::ostream& out = *run.out;
  int code = 0;
  auto problem = [&](const std::string& why) {
    run.report("league: status: " + why);
    code = 1;
  };
  out << "League \"" << c.league << "\": board " << c.board << " (" << c.boardName << "), "
      << FtnAddressText(c.address);
  if (c.IsHub())
    out << ", the hub, " << c.members.size() << " member(s).\n";
  else
    out << ", member of the hub " << FtnAddressText(c.hub) << ".\n";

  LeagueJournal journal;
  if (std::string p = ReadLeagueJournal(c.folder, &journal, {run.clock, 2000}); !p.empty())
    problem(p);
  LeagueTable table;
  std::string text, error;
  int err = ReadFile(c.folder + "/" + kLeagueTableName, kLargeFileLimit, &text);
  if (err && err != ENOENT)
    problem(AbsolutePath(c.folder + "/" + kLeagueTableName) + ": " + FileErrorText(err));
  else if (err == 0 && !ParseLeagueTable(text, &table, &error))
    problem(AbsolutePath(c.folder + "/" + kLeagueTableName) + ": damaged, " + error);

  if (c.IsHub()) {
    int64_t waiting = 0;
    for (const LeagueJournalEntry& e : journal.entries) waiting += e.seq > table.journalApplied;
    out << "Scores of this board not yet in the table: " << waiting << ".\n";
    if (table.standingsNumber == 0)
      out << "Standings sent: none yet.\n";
    else
      out << "Last standings: number " << table.standingsNumber
          << (table.standingsPending ? ", not yet in the outbound for every member"
                                     : ", sent " + LeagueTimeText(table.standingsAt))
          << ".\n";
    for (const LeagueMember& m : c.members) {
      out << "Member " << m.board << " (" << m.name << ", " << FtnAddressText(m.address) << "): ";
      const LeagueApplied* last = nullptr;
      for (const LeagueApplied& a : table.applied)
        if (a.board == m.board && (!last || a.number > last->number)) last = &a;
      if (last)
        out << "last packet " << last->number << ", applied " << LeagueTimeText(last->at) << ".\n";
      else
        out << "no packet yet.\n";
    }
    return code;
  }

  LeagueSendState state;
  if (std::string p = ReadLeagueSendState(c.folder, &state); !p.empty()) problem(p);
  int64_t waiting = 0;
  for (const LeagueJournalEntry& e : journal.entries) waiting += e.seq > state.last;
  out << "Scores not yet sent: " << waiting << ".\n";
  if (state.number == 0)
    out << "Packets sent: none yet.\n";
  else
    out << "Last packet sent: number " << state.number << " with " << state.count
        << " score(s), made " << LeagueTimeText(state.made)
        << (state.pending ? ", not yet in the outbound (the next send finishes it)" : "") << ".\n";
  const LeagueApplied* last = nullptr;
  for (const LeagueApplied& a : table.applied)
    if (!last || a.number > last->number) last = &a;
  if (last)
    out << "Last standings received: number " << last->number << " from board " << last->board
        << ", applied " << LeagueTimeText(last->at) << ".\n";
  else
    out << "Standings received: none yet.\n";
  return code;
}

}  // namespace vantrel
