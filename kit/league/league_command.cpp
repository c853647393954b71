#include "kit/league/league_command.h"

#include "kit/dropfiles/drop_rules.h"
#include "kit/league/league_config.h"
#include "kit/league/league_key.h"
#include "kit/league/league_run.h"
#include "kit/league/league_send.h"
#include "kit/league/league_status.h"
#include "kit/league/league_toss.h"
#include "kit/platform/files.h"
#include "kit/platform/linux_clock.h"
#include "kit/platform/linux_system.h"

namespace vantrel {
namespace {

// Line 2 of the door's configuration file (the BBS's name), where --init
// puts it: the board's name when league.cfg gives none.
std::string BbsName(const std::string& folder) {
  std::string text;
  if (ReadFile(ResolvePath(folder + "/door.cfg"), kSmallFileLimit, &text)) return "";
  std::vector<std::string> lines = SplitLines(text);
  return lines.size() >= 2 ? Trim(lines[1]) : "";
}

// keygen before league.cfg is complete (a member has no hub_key yet): the
// key file it names, or league.key.
std::string KeyPathBeforeConfig(const std::string& folder) {
  std::string text;
  std::string path = "league.key";
  if (ReadFile(ResolvePath(folder + "/" + kLeagueConfigName), kSmallFileLimit, &text) == 0) {
    for (const std::string& raw : SplitLines(text)) {
      std::string line = Trim(raw.substr(0, raw.find('#')));
      size_t eq = line.find('=');
      if (eq != std::string::npos && Trim(line.substr(0, eq)) == "key")
        path = Trim(line.substr(eq + 1));
    }
  }
  return path.empty() || path[0] == '/' ? path : folder + "/" + path;
}

}  // namespace

int RunLeagueCommand(const std::vector<std::string>& args, const std::string& doorTitle,
                     std::ostream& out, std::ostream& err) {
  if (args.empty() || args.size() > 2 ||
      (args[0] != "keygen" && args[0] != "send" && args[0] != "toss" && args[0] != "status")) {
    err << "quillory: --league takes keygen, send, toss or status, and a folder if it is not "
           "this one\n";
    return 2;
  }
  const std::string& command = args[0];
  std::string folder = args.size() == 2 ? args[1] : ".";
  LinuxSystem system(std::vector<std::string>{"--league", command});
  auto report = [&](const std::string& line) {
    err.flush();
    system.ReportToSysop("quillory: " + line);
  };

  LeagueConfig config;
  std::string error;
  LeagueLoad load = LoadLeagueConfig(folder, BbsName(folder), &config, &error);
  if (command == "keygen") {
    std::string path = load == LeagueLoad::kLoaded ? config.keyPath : KeyPathBeforeConfig(folder);
    std::string pub;
    if (std::string problem = MakeLeagueKeyFile(path, &pub); !problem.empty()) {
      report("league: keygen: " + problem);
      return 1;
    }
    out << pub << "\n";
    out.flush();
    err << "quillory: the secret key is in " << AbsolutePath(path)
        << "; hand the public key above to the hub's sysop (a hub: to every member's)\n";
    return 0;
  }
  if (load == LeagueLoad::kNoLeague) {
    report("league: no " + std::string(kLeagueConfigName) + " in " + AbsolutePath(folder));
    return 1;
  }
  if (load == LeagueLoad::kFailed) {
    report("league: " + error);
    return 1;
  }

  LinuxClock clock;
  LeagueRun run;
  run.config = &config;
  run.clock = &clock;
  run.local = clock.Now();
  run.now = LeagueEpochOf(run.local);
  run.doorTitle = doorTitle;
  run.out = &out;
  run.report = report;
  if (command == "send") return LeagueSend(run);
  if (command == "toss") return LeagueToss(run);
  return LeagueStatus(run);
}

}  // namespace vantrel
