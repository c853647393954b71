#include "kit/platform/escape_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeClock;

// What the input is given for `bytes`, each taken `gapMs` after the last.
std::string Keys(EscapeFilter& f, FakeClock& clock, const std::string& bytes, int64_t gapMs = 0) {
  std::string keys;
  for (char c : bytes) {
    clock.AdvanceMs(gapMs);
    f.Expire(clock);
    int key = f.Take(static_cast<uint8_t>(c), clock);
    if (key != EscapeFilter::kConsumed) keys.push_back(static_cast<char>(key));
  }
  return keys;
}

TEST(EscapeFilterTest, TakesTheCallersKeySequencesOutWhole) {
  struct Case {
    const char* name;
    std::string in;
    std::string keys;
  } cases[] = {
      {"plain typing", "b\r", "b\r"},
      {"Up (CSI)", "\x1b[A", ""},
      {"Up, then the answer", "\x1b[Ab\r", "b\r"},
      {"the four cursor keys",
       "\x1b[A\x1b[B\x1b[C\x1b[D"
       "2",
       "2"},
      {"Up (SS3, application cursor keys)", "\x1bOAc", "c"},
      {"F1 to F4 (SS3)",
       "\x1bOP\x1bOQ\x1bOR\x1bOS"
       "1",
       "1"},
      {"F5 and F12 (CSI ~)", "\x1b[15~\x1b[24~q", "q"},
      {"Home and End (VT220 ~ forms)", "\x1b[1~\x1b[4~h", "h"},
      {"Home and End (xterm)", "\x1b[H\x1b[Fh", "h"},
      {"End (SyncTERM)", "\x1b[Kh", "h"},
      {"Delete, Insert, Page Up and Down", "\x1b[3~\x1b[2~\x1b[5~\x1b[6~", ""},
      {"shifted and controlled keys", "\x1b[1;5A\x1b[15;2~\x1bO2Px", "x"},
      {"F1 on the Linux console", "\x1b[[Ay", "y"},
      {"a late cursor position report", "\x1b[24;80R1", "1"},
      {"keypad Enter and digits (application keypad)", "\x1bOM\x1bOq\x1bOy", "\r19"},
      {"ESC and a letter (Alt)",
       "\x1b"
       "b",
       "b"},
      {"ESC ESC and a sequence", "\x1b\x1b[A2", "2"},
      {"a control byte ends a sequence and counts", "\x1b[1\r", "\r"},
      {"a backspace inside a sequence", "\x1b[\b", "\b"},
      {"DEL inside an SS3 sequence", "\x1bO\x7f", "\x7f"},
      {"a byte above 127 ends a sequence",
       "\x1b[\x81"
       "a",
       "\x81"
       "a"},
      {"ESC inside a sequence begins another", "\x1b[1\x1b[Bz", "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    EscapeFilter whole;
    EXPECT_EQ(Keys(whole, clock, c.in), c.keys);
    EXPECT_FALSE(whole.Pending());
    // A serial line delivers a sequence a byte at a time: well inside the
    // wait, the bytes still make one key.
    EscapeFilter slow;
    EXPECT_EQ(Keys(slow, clock, c.in, EscapeFilter::kWaitMs - 1), c.keys);
  }
}

TEST(EscapeFilterTest, ALoneEscIsGivenUpOnceItsWaitIsOver) {
  struct Case {
    const char* name;
    std::string begun;  // taken at once
    int64_t silenceMs;  // then the line is silent this long
    std::string next;
    std::string keys;  // what `next` gives
  } cases[] = {
      {"a lone ESC, then [ typed", "\x1b", EscapeFilter::kWaitMs, "[", "["},
      {"a lone ESC, then O typed", "\x1b", EscapeFilter::kWaitMs, "Ob", "Ob"},
      {"one moment short of the wait", "\x1b", EscapeFilter::kWaitMs - 1, "[A", ""},
      {"a sequence that stopped inside", "\x1b[1", EscapeFilter::kWaitMs, "5~", "5~"},
      {"each byte renews the wait", "\x1b[1", EscapeFilter::kWaitMs - 1, "5~", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    EscapeFilter f;
    EXPECT_EQ(Keys(f, clock, c.begun), "");
    EXPECT_TRUE(f.Pending());
    EXPECT_EQ(f.Deadline(), clock.MonotonicMs() + EscapeFilter::kWaitMs);
    clock.AdvanceMs(c.silenceMs);
    f.Expire(clock);
    EXPECT_EQ(Keys(f, clock, c.next), c.keys);
  }
}

TEST(EscapeFilterTest, ABytesLateArrivalAloneDoesNotEndASequence) {
  // The door may be busy (a shell, a long screen) while the rest of a key
  // waits in the line: only a wait that found the line silent gives it up.
  FakeClock clock;
  EscapeFilter f;
  EXPECT_EQ(Keys(f, clock, "\x1b"), "");
  clock.Advance(30);
  EXPECT_EQ(f.Take('[', clock), EscapeFilter::kConsumed);
  EXPECT_EQ(f.Take('A', clock), EscapeFilter::kConsumed);
  EXPECT_FALSE(f.Pending());
}

TEST(EscapeFilterTest, ResetForgetsABegunSequence) {
  FakeClock clock;
  EscapeFilter f;
  EXPECT_EQ(Keys(f, clock, "\x1b["), "");
  f.Reset();
  EXPECT_FALSE(f.Pending());
  EXPECT_EQ(Keys(f, clock, "A"), "A");
}

}  // namespace
}  // namespace vantrel
