#include "kit/league/league_toss.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "kit/league/bso_outbound.h"
#include "kit/league/league_bulletin.h"
#include "kit/league/league_crypto.h"
#include "kit/league/league_journal.h"
#include "kit/league/league_key.h"
#include "kit/league/league_table.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr const char* kTossLockName = "LEAGUE.LCK";
constexpr int64_t kDayAhead = 24 * 3600;

struct Inbound {
  std::string path, name;
  std::string from;  // from the packet's head, for the order; "" when it has none
  int64_t number = 0;
};

bool IsPacketName(const std::string& name) {
  return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".qlp") == 0;
}

// The sender and number from a packet's first lines, without trusting them
// further: only to apply each board's packets in the order of their numbers.
void PeekHead(Inbound& in) {
  std::string text;
  if (ReadFile(in.path, 1024, &text) != 0 && ReadFile(in.path, kLeaguePacketMaxBytes, &text) != 0)
    return;
  size_t from = text.find("\nfrom "), number = text.find("\nnumber ");
  if (from == std::string::npos || number == std::string::npos) return;
  in.from = text.substr(from + 6, std::min<size_t>(text.find('\n', from + 1) - from - 6, 8));
  in.number = std::strtoll(text.c_str() + number + 8, nullptr, 10);
}

std::string TablePath(const LeagueConfig& c) {
  return c.folder + "/" + kLeagueTableName;
}

std::string BadFolder(const LeagueConfig& c) {
  std::string inbound = c.inbound;
  while (inbound.size() > 1 && inbound.back() == '/') inbound.pop_back();
  size_t slash = inbound.rfind('/');
  return (slash == std::string::npos ? std::string(".") : inbound.substr(0, slash)) + "/bad";
}

struct Tosser {
  const LeagueRun& run;
  const LeagueConfig& c;
  LeagueTable table;
  std::string current;
  std::vector<std::string> applied;  // files to remove once the table is written
  std::map<std::string, std::vector<LeagueApplied>> appliedNow;
  int64_t packets = 0, scores = 0, outOfSeason = 0, bad = 0, again = 0;
  bool changed = false;

  void Report(const std::string& line) { run.report("league: " + line); }

  // Moves the packet to bad/ under its own name (or with ".1", ".2"... when
  // that is taken), never over another file.
  void Reject(const Inbound& in, const std::string& why) {
    ++bad;
    std::string folder = BadFolder(c);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      Report("bad packet " + AbsolutePath(in.path) + ": " + why + "; not moved: " + folder + ": " +
             FileErrorText(errno));
      return;
    }
    for (int n = 0; n < 1000; ++n) {
      std::string target = folder + "/" + in.name + (n ? "." + std::to_string(n) : "");
      if (::link(in.path.c_str(), target.c_str()) == 0) {
        ::unlink(in.path.c_str());
        Report("bad packet " + AbsolutePath(in.path) + ": " + why + " (moved to " +
               AbsolutePath(target) + ")");
        return;
      }
      if (errno != EEXIST) {
        // A bad/ on another file system: renamed across is not possible, so
        // the file is copied over and removed.
        std::string text;
        if (ReadFile(in.path, kLeaguePacketMaxBytes * 4, &text) == 0 &&
            ReplaceFile(target, text) == 0 && ::unlink(in.path.c_str()) == 0) {
          Report("bad packet " + AbsolutePath(in.path) + ": " + why + " (moved to " +
                 AbsolutePath(target) + ")");
          return;
        }
        break;
      }
    }
    Report("bad packet " + AbsolutePath(in.path) + ": " + why + "; could not be moved to " +
           folder);
  }

  // The packet's checks; the public key of its sender, or "" with the reason.
  std::string Check(const LeaguePacketRead& read, std::string* key) {
    const LeaguePacket& p = read.packet;
    bool hub = c.IsHub();
    if (p.kind != (hub ? LeaguePacketKind::kScores : LeaguePacketKind::kStandings))
      return hub ? "standings sent to the hub" : "scores sent to a member";
    if (p.league != c.league) return "from another league (\"" + p.league + "\")";
    if (!(p.to == c.address)) return "addressed to " + FtnAddressText(p.to);
    if (hub) {
      const LeagueMember* m = c.Member(p.from);
      if (!m) return "from board " + p.from + ", which is not on the member list";
      *key = m->publicKey;
    } else {
      *key = c.hubKey;
    }
    if (!LeagueVerify(read.signedPart, read.signature, *key))
      return "signature does not match (tampered, or not signed by board " + p.from + ")";
    return "";
  }

  void TakePacket(const Inbound& in) {
    std::string text;
    int err = ReadFile(in.path, kLeaguePacketMaxBytes, &text);
    if (err == EOVERFLOW) return Reject(in, "larger than a packet may be");
    if (err) {
      Report(AbsolutePath(in.path) + ": " + FileErrorText(err));
      return;
    }
    LeaguePacketRead read;
    if (!ReadLeaguePacket(text, &read)) return Reject(in, "malformed: " + read.error);
    std::string key;
    if (std::string why = Check(read, &key); !why.empty()) return Reject(in, why);
    const LeaguePacket& p = read.packet;
    std::string hash = LeagueHash(text);
    if (table.WasApplied(p.from, hash) || AppliedNow(p.from, hash)) {
      ++again;
      applied.push_back(in.path);
      return;
    }
    int64_t last = std::max(table.LastNumber(p.from), LastNow(p.from));
    if (p.number <= last)
      return Reject(in, "replayed: number " + std::to_string(p.number) + ", board " + p.from +
                            " is at " + std::to_string(last));
    for (const LeagueScore& s : p.scores)
      if (s.when > run.now + kDayAhead) return Reject(in, "a score dated more than a day ahead");
    for (const LeaguePlayer& pl :
         p.seasons.empty() ? std::vector<LeaguePlayer>{} : p.seasons[0].players)
      if (pl.when > run.now + kDayAhead) return Reject(in, "a score dated more than a day ahead");
    if (c.IsHub()) {
      for (const LeagueScore& s : p.scores) {
        if (LeagueEnterScore(table, current, p.from, s))
          ++scores;
        else
          ++outOfSeason;
      }
    } else {
      table.standings = p.seasons;
    }
    appliedNow[p.from].push_back({p.from, p.number, run.now, hash});
    applied.push_back(in.path);
    ++packets;
    changed = true;
  }

  bool AppliedNow(const std::string& board, const std::string& hash) const {
    auto it = appliedNow.find(board);
    if (it == appliedNow.end()) return false;
    for (const LeagueApplied& a : it->second)
      if (a.hash == hash) return true;
    return false;
  }

  int64_t LastNow(const std::string& board) const {
    auto it = appliedNow.find(board);
    return it == appliedNow.end() || it->second.empty() ? 0 : it->second.back().number;
  }

  std::vector<Inbound> ListInbound() {
    std::vector<Inbound> found;
    DIR* d = ::opendir(c.inbound.c_str());
    if (!d) {
      Report(AbsolutePath(c.inbound) + ": " + FileErrorText(errno));
      return found;
    }
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (!IsPacketName(name)) continue;
      Inbound in{c.inbound + "/" + name, name, "", 0};
      PeekHead(in);
      found.push_back(std::move(in));
    }
    ::closedir(d);
    std::sort(found.begin(), found.end(), [](const Inbound& a, const Inbound& b) {
      if (a.from != b.from) return a.from < b.from;
      if (a.number != b.number) return a.number < b.number;
      return a.name < b.name;
    });
    return found;
  }

  std::map<std::string, std::string> Boards() const {
    std::map<std::string, std::string> boards{{c.board, c.boardName}};
    for (const LeagueMember& m : c.members) boards[m.board] = m.name;
    return boards;
  }

  std::string WriteTable() {
    if (int err = ReplaceFile(TablePath(c), LeagueTableText(table)))
      return AbsolutePath(TablePath(c)) + ": " + FileErrorText(err);
    return "";
  }

  // One standings packet to every member, each under its busy flag. False
  // when one could not go out (the next toss sends them again).
  bool SendStandings(const std::vector<LeagueSeason>& seasons, const std::string& secret) {
    bool all = true;
    for (const LeagueMember& m : c.members) {
      LeaguePacket p{.kind = LeaguePacketKind::kStandings,
                     .league = c.league,
                     .from = c.board,
                     .to = m.address,
                     .number = table.standingsNumber,
                     .made = run.now,
                     .seasons = seasons};
      BsoNode node = BsoNodeOf(c.outbound, c.address.zone, m.address);
      std::string path = node.folder + "/" + LeaguePacketFileName(c.board, p.number, m.board);
      BsoBusy busy(node.BusyFlag());
      int err = BsoMakeFolders(node);
      if (err == 0) err = busy.Take(*run.clock, run.busyWaitMs);
      if (err == 0) err = ReplaceFile(path, SignedLeaguePacket(p, secret));
      if (err == 0) err = BsoAttach(node, path);
      if (err) {
        Report("standings for board " + m.board + " not sent: " +
               (err == EBUSY ? AbsolutePath(node.BusyFlag()) + ": the mailer is busy with it"
                             : AbsolutePath(path) + ": " + FileErrorText(err)));
        all = false;
      }
    }
    return all;
  }

  int Run() {
    std::ostream& out = *run.out;
    auto fail = [&](const std::string& why) {
      Report("toss: " + why);
      return 1;
    };
    FileLock lock(c.folder + "/" + kTossLockName);
    if (int err = TakeLeagueLock(lock, *run.clock, run.lockWaitMs))
      return fail(err == EWOULDBLOCK ? "another toss of this board is still running"
                                     : AbsolutePath(lock.Path()) + ": " + FileErrorText(err));
    std::string text;
    int err = ReadFile(TablePath(c), kLargeFileLimit, &text);
    if (err && err != ENOENT) return fail(AbsolutePath(TablePath(c)) + ": " + FileErrorText(err));
    std::string error;
    if (err == 0 && !ParseLeagueTable(text, &table, &error))
      return fail(AbsolutePath(TablePath(c)) + ": damaged, " + error +
                  "; nothing tossed (put back a copy, or remove it to start the table anew)");
    text.clear();
    text.shrink_to_fit();

    std::string secret;
    if (c.IsHub()) {
      if (std::string problem = ReadLeagueKeyFile(c.keyPath, &secret); !problem.empty())
        return fail(problem);
      // A new month is a new season, with or without new scores: the
      // bulletins and the members' standings show it at once.
      current = LeagueCurrentSeason(table, run.now);
      LeagueKeepSeasons(table, current);
      if (table.season != current) changed = true;
      table.season = current;
    }

    // The hub's own players, from its journal.
    LeagueWait wait{run.clock, 10000, kWakeNone, nullptr};
    int64_t journalUpTo = table.journalApplied;
    if (c.IsHub()) {
      LeagueJournal journal;
      if (std::string problem = ReadLeagueJournal(c.folder, &journal, wait); !problem.empty())
        return fail(problem);
      for (const LeagueJournalEntry& e : journal.entries) {
        if (e.seq <= table.journalApplied) continue;
        journalUpTo = std::max(journalUpTo, e.seq);
        const LeagueScore& s = e.score;
        if (!IsLeaguePlayerName(s.name) || s.points < 0 || s.points > kLeagueMaxGameScore ||
            s.points % 10 != 0)
          continue;
        if (LeagueEnterScore(table, current, c.board, s))
          ++scores;
        else
          ++outOfSeason;
        changed = true;
      }
      table.journalApplied = journalUpTo;
    }

    for (const Inbound& in : ListInbound()) TakePacket(in);
    for (auto& [board, list] : appliedNow) table.SetApplied(board, std::move(list));

    bool hubSends = c.IsHub() && (changed || table.standingsPending);
    if (hubSends) {
      table.standingsNumber += 1;
      table.standingsPending = true;
    }
    if (changed || hubSends || !applied.empty()) {
      if (std::string problem = WriteTable(); !problem.empty()) return fail(problem);
    }
    for (const std::string& path : applied) ::unlink(path.c_str());
    if (c.IsHub() && journalUpTo > 0)
      if (std::string problem = TrimLeagueJournal(c.folder, journalUpTo, wait); !problem.empty())
        Report(problem);

    std::vector<LeagueSeason> standings =
        c.IsHub() ? LeagueStandings(table, current, Boards()) : table.standings;
    std::string bulletin = c.folder + "/" + kLeagueBulletinName;
    if (changed || hubSends || !FileExists(bulletin)) {
      if (std::string problem = WriteLeagueBulletins(run, standings); !problem.empty())
        Report(problem);
    }
    int code = 0;
    if (hubSends) {
      if (SendStandings(standings, secret)) {
        table.standingsPending = false;
        table.standingsAt = run.now;
        if (std::string problem = WriteTable(); !problem.empty()) return fail(problem);
        out << "Standings " << table.standingsNumber << " are in the outbound for "
            << c.members.size() << " member(s).\n";
      } else {
        code = 1;
      }
    }
    out << "Tossed " << packets << " packet(s)";
    if (c.IsHub()) out << " with " << scores << " score(s)";
    if (outOfSeason) out << ", " << outOfSeason << " score(s) from seasons gone by";
    if (again) out << ", " << again << " already applied";
    if (bad) out << ", " << bad << " moved to " << BadFolder(c);
    out << ".\n";
    return code;
  }
};

}  // namespace

std::string WriteLeagueBulletins(const LeagueRun& run, const std::vector<LeagueSeason>& seasons) {
  const LeagueConfig& c = *run.config;
  std::vector<std::string> lines = LeagueBulletinLines(run.doorTitle, c.league, run.local, seasons);
  std::string plain = c.folder + "/" + kLeagueBulletinName;
  std::string ansi = c.folder + "/" + kLeagueAnsiBulletinName;
  if (int err = ReplaceFile(plain, PlainLeagueBulletin(lines)))
    return AbsolutePath(plain) + ": " + FileErrorText(err);
  if (int err = ReplaceFile(ansi, AnsiLeagueBulletin(lines)))
    return AbsolutePath(ansi) + ": " + FileErrorText(err);
  return "";
}

int LeagueToss(const LeagueRun& run) {
  Tosser tosser{run, *run.config, {}, {}, {}, {}};
  return tosser.Run();
}

}  // namespace vantrel
