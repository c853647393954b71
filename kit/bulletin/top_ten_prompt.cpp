#include "kit/bulletin/top_ten_prompt.h"

#include <string>
#include <vector>

#include "kit/bulletin/top_ten.h"
#include "kit/call_end.h"
#include "kit/display/clear.h"
#include "kit/display/com.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/interaction/get_input.h"
#include "kit/interaction/pause_prompts.h"
#include "kit/kit.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

TopTenContext ContextOf(Kit& kit) {
  TopTenContext ctx;
  ctx.doorShortName = kit.call.doorShortName;
  ctx.doorTitle = kit.call.doorTitle;
  ctx.now = kit.io.clock.Now();
  // Waiting for another node's lock: a hang-up ends the call at once, as in
  // any delay; once the call is ending the wait is a plain sleep.
  ctx.clock = &kit.io.clock;
  ctx.wake = kit.life.carrierEventArmed && !kit.life.ending ? kWakeOnHangup : kWakeNone;
  ctx.afterWait = [&kit] { CheckCarrierEvent(kit); };
  return ctx;
}

// Foreground of each bulletin line: title, date, separator, first place,
// places 2 to 10, separator.
int LineColor(size_t index) {
  if (index == 0) return 15;
  if (index == 1) return 10;
  if (index == 2 || index == 13) return 14;
  if (index == 3) return 12;
  return 11;
}

}  // namespace

void TopTenAdd(Kit& kit, int32_t score) {
  TopTenContext ctx = ContextOf(kit);
  if (MaybeFailure failed = TopTenAdd(ctx, score, kit.call.userName))
    Trap(kit, Module::kBulletin, *failed);
}

void TopTenPrompt(Kit& kit, std::string_view ask) {
  ClearScreen(kit, 0);
  if (ask == "Y" || ask == "y") {
    PrintAt(kit, std::string(16, ' ') + "Would you like to see the Top Ten List? [Y/n] > ",
            {.fg = kYellow, .row = 11, .col = 1});
    GetInput(kit, {.maxLen = 1, .fg = kLightGreen, .autoEnter = true});
    if (kit.input.inputResult == "N" || kit.input.inputResult == "n") return;
  }

  std::string scoreFile = TopTenScoreFile(ContextOf(kit));
  if (FileExists(scoreFile)) {
    std::string text;
    if (int err = ReadFile(scoreFile, kSmallFileLimit, &text))
      Trap(kit, Module::kBulletin, FailureFromErrno(err, scoreFile, 0));
    if (text.size() < 10) {
      RemoveFile(scoreFile);
      NewLines(kit, 2);
      PrintAt(kit, "Sorry, couldn't find the Top Ten List!",
              {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
      PressEnter(kit);
      return;
    }
    std::vector<std::string> lines = SplitLines(text);
    kit.topTenBulletin = lines.empty() ? "" : lines[0];
  }

  ClearScreen(kit, 0);
  std::vector<std::string> lines;
  if (MaybeFailure failed = TopTenBulletinLines(kit.topTenBulletin, &lines))
    Trap(kit, Module::kBulletin, *failed);
  for (size_t i = 0; i < lines.size() && i < 14; ++i)
    PrintAt(kit, lines[i], {.fg = LineColor(i), .newLine = true});
  PressEnter(kit);
}

}  // namespace vantrel
