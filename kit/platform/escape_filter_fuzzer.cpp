// A caller's keys from outside, taken by the escape-sequence filter with a
// clock that moves between bytes: it never crashes, never gives more keys
// than bytes came in, gives plain text without ESC as it came, and ends in
// no sequence once the line has been silent for the wait. Each input byte
// pair is a gap (0-255 ms) and a byte.

#include <string>

#include "kit/platform/escape_filter.h"
#include "tests/fuzz/fuzz_support.h"

using namespace vantrel;

namespace {

// A clock that moves only when told.
struct StepClock : Clock {
  int64_t ms = 0;
  WallTime Now() override { return {}; }
  int64_t MonotonicMs() override { return ms; }
  void WaitUntil(int64_t deadline, unsigned) override { ms = deadline; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StepClock clock;
  EscapeFilter f;
  size_t keys = 0, bytes = 0;
  bool anyEsc = false;
  std::string plain, given;
  for (size_t i = 0; i + 1 < size; i += 2) {
    clock.ms += data[i] * 4;
    f.Expire(clock);
    uint8_t b = data[i + 1];
    ++bytes;
    anyEsc |= b == 27;
    plain.push_back(static_cast<char>(b));
    int key = f.Take(b, clock);
    fuzzing::Require(key == EscapeFilter::kConsumed || (key >= 0 && key <= 255), "a byte or none");
    if (key != EscapeFilter::kConsumed) {
      ++keys;
      given.push_back(static_cast<char>(key));
    }
    fuzzing::Require(!f.Pending() || f.Deadline() == clock.MonotonicMs() + EscapeFilter::kWaitMs,
                     "a begun sequence waits from its last byte");
  }
  fuzzing::Require(keys <= bytes, "no more keys than bytes");
  if (!anyEsc) fuzzing::Require(given == plain, "text without ESC passes as it came");
  clock.ms += EscapeFilter::kWaitMs;
  f.Expire(clock);
  fuzzing::Require(!f.Pending(), "silence for the wait ends any sequence");
  return 0;
}
