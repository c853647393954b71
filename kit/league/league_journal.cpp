#include "kit/league/league_journal.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/proper_name.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/league/league_words.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

constexpr std::string_view kMagic = "QUILLORY-LEAGUE-JOURNAL 1";
constexpr const char* kLockName = "LEAGUEJ.LCK";
constexpr int64_t kRetryMs = 10;

// The journal's lock, taken for one change, waiting on the clock.
struct JournalLock {
  JournalLock(const std::string& folder, const LeagueWait& wait) : lock(folder + "/" + kLockName) {
    err = lock.TryLock();
    if (err != EWOULDBLOCK || !wait.clock) return;
    int64_t deadline = wait.clock->MonotonicMs() + wait.timeoutMs;
    while ((err = lock.TryLock()) == EWOULDBLOCK) {
      int64_t now = wait.clock->MonotonicMs();
      if (now >= deadline) break;
      wait.clock->WaitUntil(std::min(deadline, now + kRetryMs), wait.wake);
      if (wait.afterWait) wait.afterWait();
    }
  }
  std::string Problem() const {
    if (err == 0) return "";
    if (err == EWOULDBLOCK) return AbsolutePath(lock.Path()) + ": still locked by another process";
    return AbsolutePath(lock.Path()) + ": " + FileErrorText(err);
  }
  FileLock lock;
  int err = 0;
};

std::string Path(const std::string& folder) {
  return folder + "/" + kLeagueJournalName;
}

// Reads the journal; the caller holds the lock.
std::string ReadHeld(const std::string& folder, LeagueJournal* journal) {
  std::string text;
  int err = ReadFile(Path(folder), kSmallFileLimit * 16, &text);
  if (err == ENOENT) {
    *journal = LeagueJournal{};
    return "";
  }
  if (err) return AbsolutePath(Path(folder)) + ": " + FileErrorText(err);
  std::string error;
  if (!ParseLeagueJournal(text, journal, &error)) return AbsolutePath(Path(folder)) + ": " + error;
  return "";
}

std::string WriteHeld(const std::string& folder, const LeagueJournal& journal) {
  if (int err = ReplaceFile(Path(folder), LeagueJournalText(journal)))
    return AbsolutePath(Path(folder)) + ": " + FileErrorText(err);
  return "";
}

}  // namespace

std::string LeagueJournalText(const LeagueJournal& j) {
  std::string text(kMagic);
  text += "\nnext " + std::to_string(j.next) + "\n";
  for (const LeagueJournalEntry& e : j.entries)
    text += "score " + std::to_string(e.seq) + " " + LeagueTimeText(e.score.when) + " " +
            std::to_string(e.score.points) + " " + e.score.name + "\n";
  return text;
}

bool ParseLeagueJournal(std::string_view text, LeagueJournal* journal, std::string* error) {
  LeagueJournal j;
  size_t number = 0;
  for (const std::string& line : SplitLines(text)) {
    ++number;
    auto fail = [&](const char* why) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    if (number == 1) {
      if (line != kMagic) return fail("not a league journal");
      continue;
    }
    std::string_view rest = line;
    std::string_view key = CutWord(rest);
    if (key == "next") {
      if (!WholeInt(rest, &j.next) || j.next < 1) return fail("bad line");
    } else if (key == "score") {
      LeagueJournalEntry e;
      int64_t points = 0;
      if (!WholeInt(CutWord(rest), &e.seq) || !ParseLeagueTime(CutWord(rest), &e.score.when) ||
          !WholeInt(CutWord(rest), &points) || points < INT32_MIN || points > INT32_MAX)
        return fail("bad line");
      e.score.points = static_cast<int32_t>(points);
      e.score.name = rest;
      j.entries.push_back(std::move(e));
    } else if (!line.empty()) {
      return fail("unknown line");
    }
  }
  if (number == 0) {
    *error = "empty";
    return false;
  }
  *journal = std::move(j);
  return true;
}

std::string LeagueJournalName(const std::string& userName) {
  std::string name = Trim(PrintableName(userName).substr(0, kPlaceNameWidth));
  ProperName(name);
  return name;
}

std::string AddToLeagueJournal(const std::string& folder, const LeagueScore& score,
                               const LeagueWait& wait) {
  JournalLock held(folder, wait);
  if (std::string problem = held.Problem(); !problem.empty()) return problem;
  LeagueJournal journal;
  if (std::string problem = ReadHeld(folder, &journal); !problem.empty()) return problem;
  journal.entries.push_back({journal.next++, score});
  return WriteHeld(folder, journal);
}

std::string ReadLeagueJournal(const std::string& folder, LeagueJournal* journal,
                              const LeagueWait& wait) {
  JournalLock held(folder, wait);
  if (std::string problem = held.Problem(); !problem.empty()) return problem;
  return ReadHeld(folder, journal);
}

std::string TrimLeagueJournal(const std::string& folder, int64_t last, const LeagueWait& wait) {
  JournalLock held(folder, wait);
  if (std::string problem = held.Problem(); !problem.empty()) return problem;
  LeagueJournal journal;
  if (std::string problem = ReadHeld(folder, &journal); !problem.empty()) return problem;
  size_t before = journal.entries.size();
  std::erase_if(journal.entries, [last](const LeagueJournalEntry& e) { return e.seq <= last; });
  if (journal.entries.size() == before) return "";
  return WriteHeld(folder, journal);
}

}  // namespace vantrel
