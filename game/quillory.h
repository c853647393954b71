#pragma once
// QUILLORY, the trivia game: its identity, start-up and main menu.

namespace vantrel {
struct Kit;
}

namespace quillory {

// Plays a whole call on the kit; returns when the call has ended.
int RunGame(vantrel::Kit& kit);

}  // namespace quillory
