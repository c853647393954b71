#include "game/quillory.h"
#include "kit/display/delay.h"
#include "kit/interaction/show_file.h"
#include "kit/kit.h"

using namespace vantrel;

namespace quillory {

void ShowHelp(Game& game) {
  ShowFile(game.kit, "H.DAT", 0);
  Delay(game.kit, 1);
  ShowFile(game.kit, "HELP.DAT", 1);
}

}  // namespace quillory
