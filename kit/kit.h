#pragma once
// The kit's state for one call, owned in one place and passed to every kit
// operation: the platform it runs on, the call record, and the display,
// input, status and top-ten state. A test builds a fresh one on fakes.

#include <cstdint>
#include <string>

#include "kit/call_end.h"
#include "kit/dropfiles/call_state.h"
#include "kit/platform/escape_filter.h"
#include "kit/platform/platform.h"

namespace vantrel {

// Tracked cursor and the one-shot raw flag of positioned output.
struct DisplayState {
  int curRow = 0;  // 1-23 after every PrintAt
  int curCol = 0;  // 1-80 after every PrintAt
  bool rawNext = false;
};

// lastActivityMs before the first keystroke is known: the next limit check
// counts from its own time.
constexpr int64_t kNoActivity = INT64_MIN;

// What the input engine keeps between calls.
struct InputState {
  std::string inputResult;
  // The monotonic time (Clock::MonotonicMs) of the last keystroke, so that a
  // step of the wall clock neither ends nor prolongs the idle time.
  int64_t lastActivityMs = kNoActivity;
  bool suppressNewline = false;
  bool chatActive = false;
  int32_t statusSecond = -1;  // the half-minute mark the status rows were last refreshed at
  // The caller's escape sequences, taken out whole; a sequence may run on
  // from one input into the next.
  EscapeFilter escapes;
};

struct StatusState {
  bool helpLineShown = false;
};

// Start-up and shutdown bookkeeping.
struct LifecycleState {
  std::string commandTail;   // upper-cased
  bool localSwitch = false;  // LOCAL on the command line
  bool carrierEventArmed = false;
  bool ending = false;  // RunCall is carrying out the end of the call
  CallEnd end;          // the last end raised
};

struct Kit {
  explicit Kit(const Platform& p) : io(p) {}
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  Platform io;
  CallState call;
  DisplayState display;
  InputState input;
  StatusState status;
  LifecycleState life;
  std::string topTenBulletin;
};

}  // namespace vantrel
