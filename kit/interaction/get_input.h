#pragma once
// The input engine: the kit's only way of reading the caller and, while it
// waits, the kit's main loop. One line of text is built from both sources,
// the caller's line and the sysop's keyboard; the result is left in
// kit.input.inputResult ("-1" after a time-out, ESC when the sysop ends a chat).
// Backspace and DEL erase; the caller's escape sequences (cursor keys,
// function keys) are taken out whole and mean nothing (EscapeFilter).

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

struct Kit;

// GetInput (maxLen, timeoutSeconds, fg, bg, autoEnter, prompt, row, col,
// echo). May end the call from inside (limits, carrier, sysop keys).
void GetInput(Kit& kit, int maxLen, int32_t timeoutSeconds, int fg, int bg, int autoEnter,
              std::string_view prompt, int row, int col, int echo);

// Discards what the caller has typed that no input has taken yet (the
// caller's line only; the sysop's keys stay). Nothing in a local call.
void DiscardTypeAhead(Kit& kit);

// Seconds since midnight, from the kit's clock.
int32_t ClockSeconds(Kit& kit);

// The 16-bit code of a key string: first byte low, second byte high.
uint16_t KeyCode(std::string_view key);

// The most lines one input wraps into; when the text would need one more, the
// input ends there as if Enter had been pressed, so nothing typed is lost.
constexpr int kMaxWrappedLines = 20;

}  // namespace vantrel
