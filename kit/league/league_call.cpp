#include "kit/league/league_call.h"

#include <string>
#include <vector>

#include "kit/display/clear.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/interaction/pause_prompts.h"
#include "kit/kit.h"
#include "kit/league/league_bulletin.h"
#include "kit/league/league_config.h"
#include "kit/league/league_journal.h"
#include "kit/league/league_run.h"
#include "kit/lifecycle/door_error.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

// The longest a call waits for another node's journal change, which takes
// milliseconds: a plain sleep, so a hang-up in it still leaves the score.
constexpr int kJournalWaitMs = 2000;

void Fault(Kit& kit, const std::string& detail) {
  LogError(kit, kErrPathFileAccess, 0, "LEAGUE: " + detail);
}

// The board's league, or false (reported when league.cfg is faulty).
bool League(Kit& kit, LeagueConfig* config) {
  std::string error;
  switch (LoadLeagueConfig(".", kit.call.bbsName, config, &error)) {
    case LeagueLoad::kNoLeague: return false;
    case LeagueLoad::kLoaded: return true;
    case LeagueLoad::kFailed: break;
  }
  Fault(kit, error);
  return false;
}

}  // namespace

void LeagueJournalAdd(Kit& kit, int32_t score) {
  LeagueConfig config;
  if (!League(kit, &config)) return;
  LeagueScore entry{LeagueEpochOf(kit.io.clock.Now()), score, LeagueJournalName(kit.call.userName)};
  if (entry.name.empty()) {
    Fault(kit, "the caller has no name the league can show; score not entered");
    return;
  }
  LeagueWait wait{&kit.io.clock, kJournalWaitMs, kWakeNone, nullptr};
  if (std::string problem = AddToLeagueJournal(config.folder, entry, wait); !problem.empty())
    Fault(kit, problem + "; score " + std::to_string(score) + " of " + entry.name + " not entered");
}

void LeagueStandingsScreen(Kit& kit) {
  LeagueConfig config;
  if (!League(kit, &config)) return;
  std::string path = config.folder + "/" + kLeagueBulletinName;
  std::string text;
  int err = ReadFile(path, kSmallFileLimit, &text);
  ClearScreen(kit, 0);
  if (err) {
    if (err != ENOENT) Fault(kit, AbsolutePath(path) + ": " + FileErrorText(err));
    NewLines(kit, 2);
    PrintAt(kit, "The league's standings are not here yet.",
            {.fg = kYellow, .newLine = true, .centre = true});
    PressEnter(kit);
    return;
  }
  std::vector<std::string> lines = SplitLines(text);
  // Each line as it stands: names from other boards are not markup.
  for (size_t i = 0; i < lines.size() && i < kLeagueBulletinLines; ++i) {
    kit.display.rawNext = true;
    PrintAt(kit, lines[i], {.fg = LeagueBulletinColour(i), .newLine = true});
  }
  PressEnter(kit);
}

}  // namespace vantrel
