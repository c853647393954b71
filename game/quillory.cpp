#include "game/quillory.h"

#include "kit/display/clear.h"
#include "kit/display/delay.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/interaction/get_input.h"
#include "kit/interaction/show_file.h"
#include "kit/kit.h"
#include "kit/lifecycle/door_start.h"

using namespace vantrel;

namespace quillory {
namespace {

std::string UpperResult(const Kit& kit) {
  return Upper(kit.input.inputResult);
}

// The caller must see ANSI colour; one who has ANSI but asked for no colour
// is offered the switch.
void RequireColor(Game& game) {
  Kit& kit = game.kit;
  if (!kit.call.ansiDetected) {
    ClearScreen(kit, 0);
    PrintAt(kit, "This Door requires ANSI.SYS compatibility!",
            {.row = 1, .col = 1, .newLine = true});
    Delay(kit, 3);
    DoorExit(kit, FarewellMode::kShow);
  }
  game.savedColor = kit.call.colorGraphics;
  if (kit.call.colorGraphics) return;
  PrintAt(kit, "You will need to be in Color Mode to play this game.",
          {.beep = true, .row = 10, .col = 1, .newLine = true, .centre = true});
  PrintAt(kit, "Type Y to switch to Color or N to return to BBS [Y/n] > ",
          {.row = 12, .col = 1, .centre = true});
  GetInput(kit, {.maxLen = 1, .timeoutSeconds = 160});
  if (UpperResult(kit) == "N") DoorExit(kit, FarewellMode::kShow);
  kit.call.colorGraphics = true;
}

}  // namespace

void NameTheDoor(Kit& kit) {
  kit.call.doorTitle = kTitle;
  kit.call.doorShortName = kShortName;
  kit.call.doorVersion = kVersion;
}

void RunGame(Kit& kit) {
  NameTheDoor(kit);
  Game game(kit);
  DoorStart(kit);
  DetectAnsi(kit);
  ClearScreen(kit, 0);
  ShowFile(kit, "open.dat", 0);
  Delay(kit, 3);
  ClearScreen(kit, 0);
  RequireColor(game);
  // From here on the call runs the menu and the quiz; what only start-up
  // ran need not stay in memory.
  kit.io.system.StartupOver();
  MainMenu(game);
}

void MainMenu(Game& game) {
  Kit& kit = game.kit;
  for (;;) {
    ShowFile(kit, "MENU.DAT", 0);
    GetInput(kit, {.maxLen = 1,
                   .timeoutSeconds = 160,
                   .prompt = "Select ^1^, {2{, ~3~, `H` or |Q| to Quit: ",
                   .row = 19,
                   .col = 4});
    ClrEol(kit, 19, 35, 0);
    std::string answer = UpperResult(kit);
    if (answer == "1" || answer == "2" || answer == "3") {
      ShowFile(kit, answer + ".DAT", 0);
      Delay(kit, 1);
      PlayCategory(game, "quest" + answer + ".dat");
    } else if (answer == "H") {
      ShowHelp(game);
    } else if (answer == "Q") {
      QuitGame(game);
    }
  }
}

}  // namespace quillory
