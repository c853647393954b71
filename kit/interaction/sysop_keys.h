#pragma once
// The sysop's hot keys, handed over by the input engine for every key of
// the local keyboard: time and level changes, the record flags, the key
// legend, ending the call, the local display, chat and the shell.

#include <cstdint>

namespace vantrel {

struct Kit;

enum class SysopOutcome { kNone, kEndChat };

// Acts on one local key (its KeyCode). kEndChat: the sysop pressed ESC in chat.
SysopOutcome SysopKey(Kit& kit, uint16_t keyCode);

// F10: a chat between sysop and caller, nested in the current input; the
// minutes it took are given back to the caller.
void SysopChat(Kit& kit);

// F5: the sysop's shell on the local terminal; the caller's screen is
// restored afterwards.
void SysopShell(Kit& kit);

}  // namespace vantrel
