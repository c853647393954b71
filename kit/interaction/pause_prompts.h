#pragma once
// Pause prompts on row 23: output stops until the caller presses a key.

namespace vantrel {

struct Kit;

// " Press <ENTER> to Continue ": waits for any key.
void PressEnter(Kit& kit);

// " Press <ENTER> to Continue or <E> to Exit ": the key is left in
// kit.input.inputResult for the caller to test against "E".
void PressEnterOrExit(Kit& kit);

}  // namespace vantrel
