#include "kit/league/league_send.h"

#include <cerrno>
#include <charconv>

#include "kit/dropfiles/drop_rules.h"
#include "kit/league/bso_outbound.h"
#include "kit/league/league_journal.h"
#include "kit/league/league_key.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr std::string_view kMagic = "QUILLORY-LEAGUE-SEND 1";
constexpr const char* kSendLockName = "LEAGUES.LCK";

std::string StatePath(const std::string& folder) {
  return folder + "/" + kLeagueSendStateName;
}

std::string WriteState(const std::string& folder, const LeagueSendState& state) {
  if (int err = ReplaceFile(StatePath(folder), LeagueSendStateText(state)))
    return AbsolutePath(StatePath(folder)) + ": " + FileErrorText(err);
  return "";
}

// The scores of journal entries first..last that the hub would take.
LeaguePacket PacketOf(const LeagueRun& run, const LeagueSendState& state,
                      const LeagueJournal& journal) {
  const LeagueConfig& c = *run.config;
  LeaguePacket p{.kind = LeaguePacketKind::kScores,
                 .league = c.league,
                 .from = c.board,
                 .to = c.hub,
                 .number = state.number,
                 .made = state.made};
  for (const LeagueJournalEntry& e : journal.entries) {
    if (e.seq < state.first || e.seq > state.last) continue;
    const LeagueScore& s = e.score;
    if (!IsLeaguePlayerName(s.name) || s.points < 0 || s.points > kLeagueMaxGameScore ||
        s.points % 10 != 0) {
      run.report("league: journal entry " + std::to_string(e.seq) +
                 " is no score the hub would take; left out");
      continue;
    }
    p.scores.push_back(s);
  }
  return p;
}

}  // namespace

std::string LeagueSendStateText(const LeagueSendState& s) {
  return std::string(kMagic) + "\npacket " + std::to_string(s.number) + " " +
         std::to_string(s.first) + " " + std::to_string(s.last) + " " + std::to_string(s.made) +
         " " + std::to_string(s.count) + " " + (s.pending ? "1" : "0") + "\n";
}

bool ParseLeagueSendState(std::string_view text, LeagueSendState* state) {
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < 2 || lines[0] != kMagic || lines[1].rfind("packet ", 0) != 0) return false;
  int64_t v[6];
  std::string_view rest = std::string_view(lines[1]).substr(7);
  for (int64_t& x : v) {
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), x);
    if (word.empty() || ec != std::errc() || ptr != word.data() + word.size()) return false;
    rest.remove_prefix(blank == std::string_view::npos ? rest.size() : blank + 1);
  }
  *state = LeagueSendState{v[0], v[1], v[2], v[3], v[4], v[5] != 0};
  return true;
}

std::string ReadLeagueSendState(const std::string& folder, LeagueSendState* state) {
  std::string text;
  int err = ReadFile(StatePath(folder), kSmallFileLimit, &text);
  if (err == ENOENT) {
    *state = LeagueSendState{};
    return "";
  }
  if (err) return AbsolutePath(StatePath(folder)) + ": " + FileErrorText(err);
  if (!ParseLeagueSendState(text, state))
    return AbsolutePath(StatePath(folder)) + ": damaged; the last packet's number is unknown";
  return "";
}

int LeagueSend(const LeagueRun& run) {
  const LeagueConfig& c = *run.config;
  std::ostream& out = *run.out;
  if (c.IsHub()) {
    out << "This board is the hub: its own scores enter the table at each toss.\n";
    return 0;
  }
  auto fail = [&](const std::string& why) {
    run.report("league: send: " + why);
    return 1;
  };
  FileLock lock(c.folder + "/" + kSendLockName);
  if (int err = TakeLeagueLock(lock, *run.clock, run.lockWaitMs))
    return fail(err == EWOULDBLOCK ? "another send of this board is still running"
                                   : AbsolutePath(lock.Path()) + ": " + FileErrorText(err));
  LeagueSendState state;
  if (std::string problem = ReadLeagueSendState(c.folder, &state); !problem.empty())
    return fail(problem);
  std::string secret;
  if (std::string problem = ReadLeagueKeyFile(c.keyPath, &secret); !problem.empty())
    return fail(problem);
  LeagueWait wait{run.clock, 10000, kWakeNone, nullptr};
  BsoNode hub = BsoNodeOf(c.outbound, c.address.zone, c.hub);
  int sent = 0;
  for (;;) {
    LeagueJournal journal;
    if (std::string problem = ReadLeagueJournal(c.folder, &journal, wait); !problem.empty())
      return fail(problem);
    if (state.pending) {
      LeaguePacket packet = PacketOf(run, state, journal);
      // Entries still in the journal: the packet may not be in the outbound
      // yet. Written again, it is the same file; a line for it is added once.
      bool inJournal = false;
      for (const LeagueJournalEntry& e : journal.entries)
        inJournal = inJournal || (e.seq >= state.first && e.seq <= state.last);
      if (inJournal && !packet.scores.empty()) {
        std::string path = hub.folder + "/" + LeaguePacketFileName(c.board, packet.number);
        if (int err = BsoMakeFolders(hub)) return fail(hub.folder + ": " + FileErrorText(err));
        BsoBusy busy(hub.BusyFlag());
        if (int err = busy.Take(*run.clock, run.busyWaitMs))
          return fail(err == EBUSY ? AbsolutePath(hub.BusyFlag()) +
                                         ": the mailer is busy with the hub; packet " +
                                         std::to_string(packet.number) + " goes at the next send"
                                   : AbsolutePath(hub.BusyFlag()) + ": " + FileErrorText(err));
        if (int err = ReplaceFile(path, SignedLeaguePacket(packet, secret)))
          return fail(AbsolutePath(path) + ": " + FileErrorText(err));
        if (int err = BsoAttach(hub, path))
          return fail(AbsolutePath(hub.FlowFile()) + ": " + FileErrorText(err));
        out << "Packet " << packet.number << " with " << packet.scores.size()
            << " score(s) is in the outbound for the hub " << FtnAddressText(c.hub) << ".\n";
        ++sent;
      }
      if (std::string problem = TrimLeagueJournal(c.folder, state.last, wait); !problem.empty())
        return fail(problem);
      state.pending = false;
      if (std::string problem = WriteState(c.folder, state); !problem.empty()) return fail(problem);
      continue;
    }
    std::vector<const LeagueJournalEntry*> fresh;
    for (const LeagueJournalEntry& e : journal.entries)
      if (e.seq > state.last && fresh.size() < kLeaguePacketMaxScores) fresh.push_back(&e);
    if (fresh.empty()) break;
    state = LeagueSendState{state.number + 1,
                            fresh.front()->seq,
                            fresh.back()->seq,
                            run.now,
                            static_cast<int64_t>(fresh.size()),
                            true};
    if (std::string problem = WriteState(c.folder, state); !problem.empty()) return fail(problem);
  }
  if (sent == 0) out << "No new scores to send.\n";
  return 0;
}

}  // namespace vantrel
