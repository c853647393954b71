#pragma once
// QUILLORY, the trivia game: its identity, start-up, main menu, quiz rounds,
// help and the quit sequence.

#include <cstdint>
#include <string>

namespace vantrel {
struct Kit;
}

namespace quillory {

constexpr const char* kTitle = "QUILLORY";
constexpr const char* kShortName = "QUILLOR";
constexpr const char* kVersion = " 1.1";

struct Game {
  explicit Game(vantrel::Kit& k) : kit(k) {}
  vantrel::Kit& kit;
  int32_t score = 0;
  bool savedColor = false;  // the caller's colour setting before the game forced colour on
};

// Names the game in the call record: title, short name and version, which
// the farewell, the status rows and the call record's JSON show.
void NameTheDoor(vantrel::Kit& kit);

// Plays a whole call on the kit; ends by raising its end (vantrel::EndCall).
[[noreturn]] void RunGame(vantrel::Kit& kit);

// The main menu, until the caller quits.
[[noreturn]] void MainMenu(Game& game);

// Plays the question file from the top until it ends or the caller types Q.
void PlayCategory(Game& game, const std::string& fileName);

// The help screens; back to the menu afterwards.
void ShowHelp(Game& game);

// The quit screen, the score into the top-ten list, the list, and the end.
[[noreturn]] void QuitGame(Game& game);

}  // namespace quillory
