#include "game/score_tools.h"

#include <cstdio>

#include "game/quillory.h"
#include "kit/bulletin/bulletin_layout.h"
#include "kit/bulletin/top_ten.h"
#include "kit/lifecycle/door_error.h"
#include "kit/platform/clock.h"
#include "kit/platform/files.h"

using namespace vantrel;

namespace quillory {
namespace {

void Report(std::ostream& err, const Failure& failed) {
  err << "quillory: " << ErrorName(failed.code) << " (error " << failed.code << ")";
  if (!failed.detail.empty()) err << ": " << failed.detail;
  err << "\n";
}

// " 1. Jane Doe ........ 150", the places as the bulletin ranks them.
void PrintList(const TopTenList& list, std::ostream& out) {
  out << "The top ten in " << list.scoreFilePath << ":\n";
  for (size_t i = 0; i < list.places.size(); ++i) {
    char row[96];
    std::snprintf(row, sizeof row, "%2zu. %-*s %10d\n", i + 1, static_cast<int>(kPlaceNameWidth),
                  list.places[i].name.c_str(), list.places[i].score);
    out << row;
  }
}

}  // namespace

int RunScoresTool(const std::vector<std::string>& args, Clock& clock, std::ostream& out,
                  std::ostream& err) {
  TopTenContext ctx;
  ctx.doorShortName = kShortName;
  ctx.doorTitle = kTitle;
  ctx.now = clock.Now();
  ctx.clock = &clock;

  std::string command = args.empty() ? "" : args[0];
  std::string name;
  for (size_t i = 1; i < args.size(); ++i) name += (i > 1 ? " " : "") + args[i];
  if (!(command.empty() || (command == "reset" && args.size() == 1) ||
        (command == "remove" && !name.empty()))) {
    err << "quillory: --scores takes nothing (the list), reset, or remove NAME\n";
    return 2;
  }
  // Run elsewhere, a command would make a score file where no call looks.
  std::string scoreFile = TopTenScoreFile(ctx);
  if (!FileExists(scoreFile)) {
    err << "quillory: no " << kShortName << ".BUL here: run quillory --scores in the door "
        << "folder, where calls keep their scores\n";
    return 1;
  }

  MaybeFailure failed;
  TopTenList list;
  if (command.empty()) {
    failed = TopTenRead(ctx, &list);
    if (!failed) PrintList(list, out);
  } else if (command == "reset") {
    std::string kept;
    failed = TopTenReset(ctx, &kept);
    if (!failed) {
      if (!kept.empty()) out << "kept    " << kept << " (the old list)\n";
      out << "The top ten starts afresh; the bulletins are rewritten.\n";
    }
  } else {
    bool removed = false;
    failed = TopTenRemove(ctx, name, &removed);
    if (!failed && !removed) {
      err << "quillory: no place in the top ten holds \"" << name << "\"\n";
      return 1;
    }
    if (!failed)
      out << "Removed \"" << name << "\" from the top ten; the bulletins are rewritten.\n";
  }
  if (failed) {
    Report(err, *failed);
    return 1;
  }
  return 0;
}

}  // namespace quillory
