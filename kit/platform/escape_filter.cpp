#include "kit/platform/escape_filter.h"

namespace vantrel {
namespace {

constexpr uint8_t kEsc = 27;

// ECMA-48 byte classes inside a sequence.
bool Continues(uint8_t b) {
  return b >= 0x20 && b <= 0x3F;  // parameter and intermediate bytes
}
bool Final(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// A keypad in application mode sends SS3 forms for keys that do mean
// something here; the door never asks for that mode, but a terminal may
// start in it.
int KeypadKey(uint8_t final) {
  if (final == 'M') return '\r';
  if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
  switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return EscapeFilter::kConsumed;
  }
}

}  // namespace

int EscapeFilter::Begin(uint8_t byte, int64_t now) {
  if (byte != kEsc) return byte;
  state_ = State::kEscape;
  deadline_ = now + kWaitMs;
  return kConsumed;
}

int EscapeFilter::Take(uint8_t byte, Clock& clock) {
  if (state_ == State::kData && byte != kEsc) return byte;  // the ordinary key: no clock
  int64_t now = clock.MonotonicMs();
  State was = state_;
  state_ = State::kData;
  switch (was) {
    case State::kData: break;
    case State::kEscape:
      if (byte == '[') state_ = State::kCsiStart;
      if (byte == 'O') {
        state_ = State::kSs3;
        parameters_ = false;
      }
      break;
    case State::kCsiStart:
      if (byte == '[') {
        state_ = State::kLinuxFunction;
        break;
      }
      [[fallthrough]];
    case State::kCsi:
      if (Continues(byte)) {
        state_ = State::kCsi;
        break;
      }
      if (Final(byte)) return kConsumed;
      return Begin(byte, now);
    case State::kLinuxFunction:
      if (Final(byte)) return kConsumed;
      return Begin(byte, now);
    case State::kSs3:
      if (Continues(byte)) {
        state_ = State::kSs3;
        parameters_ = true;
        break;
      }
      if (Final(byte)) return parameters_ ? kConsumed : KeypadKey(byte);
      return Begin(byte, now);
  }
  if (Pending()) {
    deadline_ = now + kWaitMs;
    return kConsumed;
  }
  // ESC followed by anything but "[" or "O": the ESC was a key of its own,
  // which means nothing here; the byte is the caller's.
  return Begin(byte, now);
}

void EscapeFilter::Expire(Clock& clock) {
  if (Pending() && clock.MonotonicMs() >= deadline_) state_ = State::kData;
}

}  // namespace vantrel
