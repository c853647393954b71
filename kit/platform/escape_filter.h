#pragma once
// The caller's keys that arrive as escape sequences: cursor keys, Home, End,
// Insert, Delete, Page Up and Down and the function keys send ESC [ ... final
// (CSI), ESC O x (SS3) or, on the Linux console, ESC [ [ x. The door gives
// none of them a meaning, so each is taken out of the caller's bytes whole
// and none of its bytes reaches the input as typing. A sequence may come
// split across reads, as a serial line delivers it; one whose next byte has
// not come within kWaitMs is given up (a lone ESC), so that what the caller
// types afterwards counts as typed.

#include <cstdint>

#include "kit/platform/clock.h"

namespace vantrel {

class EscapeFilter {
 public:
  // How long a begun sequence waits for its next byte. Generous: a terminal
  // sends a key's sequence in one piece, but a telnet client's stack or a
  // slow line may hold part of it back, and a caller has no use for ESC
  // followed by "[" or "O" typed within half a second.
  static constexpr int64_t kWaitMs = 500;
  // What Take gives for a byte that belongs to a sequence.
  static constexpr int kConsumed = -1;

  // The key the caller's next byte gives the input: the byte itself, a
  // keypad key's character (SS3 forms of Enter and the digits), or
  // kConsumed. A byte that cannot continue a begun sequence ends it and is
  // the caller's own. Reads the clock only for ESC and inside a sequence.
  int Take(uint8_t byte, Clock& clock);
  // Gives up a begun sequence once its wait has run out. The input engine
  // calls it when the line has nothing waiting.
  void Expire(Clock& clock);
  // True while a sequence has begun and not ended.
  bool Pending() const { return state_ != State::kData; }
  // While Pending: the monotonic time at which the sequence is given up.
  int64_t Deadline() const { return deadline_; }
  // Forgets a begun sequence (what the line held was discarded).
  void Reset() { state_ = State::kData; }

 private:
  enum class State : uint8_t { kData, kEscape, kCsiStart, kCsi, kLinuxFunction, kSs3 };
  int Begin(uint8_t byte, int64_t now);

  State state_ = State::kData;
  bool parameters_ = false;  // an SS3 sequence carried parameters (a modifier)
  int64_t deadline_ = 0;
};

}  // namespace vantrel
