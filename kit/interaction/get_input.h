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

#include "kit/display/ansi_color.h"

namespace vantrel {

struct Kit;

// What GetInput reads and how.
struct InputOptions {
  int maxLen = 0;              // 0: no limit
  int32_t timeoutSeconds = 0;  // 0: none; the result is "-1" after it
  int fg = kWhite;             // the colours of the echo
  int bg = kBlack;
  bool autoEnter = false;        // the input ends by itself at maxLen
  std::string_view prompt = {};  // shown first, with its markup
  int row = 0;                   // where the prompt goes; 0 keeps the tracked position
  int col = 0;
  bool echo = true;  // typed characters are shown
};

// Reads one line into kit.input.inputResult, as `options` say:
// GetInput(kit, {.maxLen = 1, .timeoutSeconds = 160, .prompt = "Select: "}).
// May end the call from inside (limits, carrier, sysop keys).
void GetInput(Kit& kit, const InputOptions& options);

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
