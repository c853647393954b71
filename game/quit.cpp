#include "game/quillory.h"
#include "kit/bulletin/top_ten_prompt.h"
#include "kit/call_end.h"
#include "kit/display/clear.h"
#include "kit/display/delay.h"
#include "kit/interaction/show_file.h"
#include "kit/kit.h"
#include "kit/league/league_call.h"

using namespace vantrel;

namespace quillory {

void QuitGame(Game& game) {
  Kit& kit = game.kit;
  ShowFile(kit, "Q.DAT", 0);
  Delay(kit, 1);
  ClearScreen(kit, 0);
  LeagueJournalAdd(kit, game.score);
  TopTenAdd(kit, game.score);
  TopTenPrompt(kit, "Y");
  LeagueStandingsScreen(kit);
  ClearScreen(kit, 0);
  kit.call.colorGraphics = game.savedColor;
  DoorExit(kit, FarewellMode::kSkip);
}

}  // namespace quillory
