#include "kit/interaction/get_input.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kit/call_end.h"
#include "kit/display/com.h"
#include "kit/display/local_backspace.h"
#include "kit/display/print_at.h"
#include "kit/display/status_line.h"
#include "kit/interaction/print_raw.h"
#include "kit/interaction/sysop_keys.h"
#include "kit/interaction/time_limits.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

bool Acceptable(std::string_view key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
         static_cast<unsigned char>(key[0]) < 127;
}

// One call of GetInput.
class InputLine {
 public:
  InputLine(Kit& kit, const InputOptions& o)
      : kit_(kit),
        maxLen_(o.maxLen),
        timeout_(std::abs(o.timeoutSeconds)),
        fg_(o.fg),
        bg_(o.bg),
        autoEnter_(o.autoEnter),
        echo_(o.echo) {}

  void Run(std::string_view prompt, int row, int col);

 private:
  enum class Step { kGoOn, kEnd, kReturn };

  Step Pass();
  Step Dispatch(std::string_view key);
  Step Backspace();
  Step Type(char c);
  void WordWrap();
  void Finish();
  void Wait();
  int Length() const { return static_cast<int>(kit_.input.inputResult.size()) + wrappedTotal_; }

  Kit& kit_;
  int maxLen_;
  int32_t timeout_;
  int fg_, bg_;
  bool autoEnter_, echo_;
  int64_t startMs_ = 0;  // the prompt's start on the monotonic clock
  ClockReading now_;     // the reading the last pass ran on
  int startColumn_ = 1;
  std::vector<std::string> wrapped_;
  int wrappedTotal_ = 0;
  bool busy_ = false;  // the last pass found a sysop key: look again before sleeping
};

void InputLine::Run(std::string_view prompt, int row, int col) {
  LocalScreen& s = kit_.io.screen;
  s.ShowCursor(true);
  kit_.input.inputResult.clear();
  // Starting a prompt is not a key: the idle limit goes on counting from the
  // caller's last key, so prompts that time out and start afresh (the menu,
  // the questions) cannot hold an empty line for ever.
  startMs_ = kit_.io.clock.MonotonicMs();
  PrintAt(kit_, prompt, {.fg = fg_, .bg = bg_, .row = row, .col = col});
  startColumn_ = kit_.display.curCol;
  for (;;) {
    Step step = Pass();
    if (step == Step::kReturn) return;
    if (step == Step::kEnd) {
      Finish();
      return;
    }
    if (!busy_) Wait();
  }
}

InputLine::Step InputLine::Pass() {
  busy_ = false;
  CheckLimits(kit_);
  // One reading of the clock serves the whole pass; a pass takes
  // microseconds, but for a sysop's key, after which the time is read again.
  ClockReading& now = now_ = kit_.io.clock.Read();
  if (int32_t second = SecondsOfDay(now.wall); second % 30 == 0) {
    if (kit_.input.statusSecond != second) {
      kit_.input.statusSecond = second;
      StatusLine(kit_);
      // The refresh recomputes the minutes left: when that uses them up, the
      // call ends now rather than at the next wake-up, half a minute later.
      if (TimeRunOut(kit_)) CheckLimits(kit_);
    }
  }

  bool local = kit_.call.localMode;
  if ((!local && kit_.io.line.CarrierLost()) || kit_.io.system.StopRequested()) CarrierLost(kit_);

  // The caller's byte first, then the sysop's key. Each is handled on its
  // own, so a key from one side never pushes out a key from the other.
  if (!local) {
    uint8_t b = kit_.io.line.Read();
    EscapeFilter& escapes = kit_.input.escapes;
    if (b != 0) {
      // No second look before sleeping: the wait returns at once for what
      // the line holds or the kernel has received, and a pass that finds
      // nothing would cost a read and a carrier check per key.
      kit_.input.lastActivityMs = now.ms;  // any key of the caller's, Enter too
      int key = escapes.Take(b, kit_.io.clock);
      if (key != EscapeFilter::kConsumed) {
        char typed = static_cast<char>(key);
        if (Step step = Dispatch(std::string_view(&typed, 1)); step != Step::kGoOn) return step;
      }
    } else if (escapes.Pending()) {
      escapes.Expire(kit_.io.clock);  // the line is silent: a lone ESC once its wait is over
    }
  }

  std::string key = kit_.io.keyboard.ReadKey();
  if (!key.empty()) {
    busy_ = true;
    kit_.input.lastActivityMs = kit_.io.clock.MonotonicMs();  // the sysop's Enter too
    if (Step step = Dispatch(key); step != Step::kGoOn) return step;
    int64_t before = kit_.io.clock.MonotonicMs();
    SysopOutcome outcome = SysopKey(kit_, KeyCode(key));
    now = kit_.io.clock.Read();
    // A chat or the shell is the sysop's time, not the caller's: the
    // prompt's time-out stands still meanwhile, so a question the caller
    // comes back to is not lost as unanswered.
    startMs_ += now.ms - before;
    if (outcome == SysopOutcome::kEndChat) {
      kit_.input.inputResult = "\x1b";
      return Step::kReturn;
    }
  }

  if (timeout_ != 0 && SecondsBetween(startMs_, now.ms) > timeout_) {
    kit_.input.inputResult = "-1";
    return Step::kReturn;
  }
  return Step::kGoOn;
}

InputLine::Step InputLine::Backspace() {
  std::string& text = kit_.input.inputResult;
  DisplayState& d = kit_.display;
  if (!text.empty()) {
    int row = d.curRow, col = d.curCol;
    if (col > 1) {
      --col;
    } else if (row > 1) {
      --row;
      col = 80;
    }
    if (kit_.call.screenDisplay) {
      kit_.io.screen.SetCursor(d.curRow, d.curCol);
      LocalBackspace(kit_);
    }
    if (!kit_.call.localMode) ComSendString(kit_, "\b \b");
    text.pop_back();
    d.curRow = row;
    d.curCol = col;
    kit_.io.screen.SetCursor(row, col);
    kit_.io.screen.ShowCursor(true);
  }
  if (text.empty() && !wrapped_.empty()) {
    text = wrapped_.back();
    wrapped_.pop_back();
    d.curRow -= 1;
    d.curCol = static_cast<int>(text.size()) + (wrapped_.empty() ? startColumn_ : 1);
    MoveTo(kit_, d.curRow, d.curCol);
    wrappedTotal_ = 0;
    for (const std::string& w : wrapped_) wrappedTotal_ += static_cast<int>(w.size());
  }
  return Step::kGoOn;
}

// A key from either side: backspace, Enter, or a character typed into the
// line. Anything else goes on: the caller's is passed over, the sysop's may
// be a hot key.
InputLine::Step InputLine::Dispatch(std::string_view key) {
  // DEL is the Backspace key of PuTTY and most Linux terminals (and
  // SyncTERM's Delete); no caller means to type it.
  if (key == "\x08" || key == "\x7f") return Backspace();
  if (key == "\r") return Step::kEnd;
  if (Acceptable(key)) return Type(key[0]);
  return Step::kGoOn;
}

InputLine::Step InputLine::Type(char c) {
  std::string& text = kit_.input.inputResult;
  kit_.display.rawNext = true;
  if (!autoEnter_ && Length() == maxLen_) {
    PrintAt(kit_, "", {.beep = true});
    return Step::kGoOn;
  }
  if (echo_) PrintAt(kit_, std::string_view(&c, 1), {.fg = fg_, .bg = bg_});
  kit_.display.rawNext = false;
  text += c;
  if (kit_.display.curCol >= 80) {
    if (static_cast<int>(wrapped_.size()) >= kMaxWrappedLines &&
        text.rfind(' ') != std::string::npos)
      return Step::kEnd;
    WordWrap();
  }
  if (maxLen_ > 0 && autoEnter_ && Length() >= maxLen_) return Step::kEnd;
  return Step::kGoOn;
}

void InputLine::WordWrap() {
  std::string& text = kit_.input.inputResult;
  size_t blank = text.rfind(' ');
  if (blank == std::string::npos) return;
  int h = static_cast<int>(blank) + 1;
  std::string tail = text.substr(blank + 1);
  wrapped_.push_back(text.substr(0, blank + 1));
  wrappedTotal_ += h;
  kit_.display.curCol = h + kit_.display.curCol - static_cast<int>(text.size());
  PrintRaw(kit_, std::string(tail.size(), ' '), fg_, bg_, 0, 1);
  PrintRaw(kit_, tail, fg_, bg_, 0, 0);
  text = tail;
}

void InputLine::Finish() {
  if (kit_.input.suppressNewline)
    kit_.input.suppressNewline = false;
  else
    NewLines(kit_, 1);
  if (!wrapped_.empty()) {
    std::string all;
    for (const std::string& w : wrapped_) all += w;
    kit_.input.inputResult = all + kit_.input.inputResult;
  }
}

// Sleeps until input arrives or the next moment something is due: the
// half-minute status refresh, the prompt's time-out, the idle limit.
void InputLine::Wait() {
  // Only the monotonic clock is read: the wall clock has moved with it since
  // the pass's reading, microseconds ago.
  int64_t now = kit_.io.clock.MonotonicMs();
  int64_t wallMs = SecondsOfDay(now_.wall) * 1000LL + now_.wall.millisecond + (now - now_.ms);
  int64_t ms = 30000 - wallMs % 30000;  // the next half minute of the clock
  if (timeout_ != 0) {
    int64_t left = startMs_ + (timeout_ + 1) * 1000LL - now;
    // The pass judged the time-out by the time it began with: one that
    // fell due since (the echo waited on a stalled line) is due now.
    if (left <= 0) return;
    ms = std::min(ms, left);
  }
  ms = std::min(ms, NextLimitMs(kit_, now) - now);
  if (ms < 1) ms = 1;
  const EscapeFilter& escapes = kit_.input.escapes;
  if (!kit_.call.localMode && escapes.Pending()) {
    // Wake when a begun escape sequence is to be given up.
    int64_t left = escapes.Deadline() - now;
    if (left < ms) ms = left < 0 ? 0 : left;
  }
  kit_.io.renderer.Present(kit_.io.screen);
  unsigned wake = kWakeOnKeyboard | kWakeOnHangup;
  if (!kit_.call.localMode) wake |= kWakeOnLine;
  kit_.io.clock.WaitUntil(now + ms, wake);
}

}  // namespace

void DiscardTypeAhead(Kit& kit) {
  if (!kit.call.localMode) kit.io.line.Flush();
  kit.input.escapes.Reset();  // the rest of a begun sequence went with it
}

int32_t ClockSeconds(Kit& kit) {
  return SecondsOfDay(kit.io.clock.Now());
}

uint16_t KeyCode(std::string_view key) {
  uint16_t lo = key.size() > 0 ? static_cast<unsigned char>(key[0]) : 0;
  uint16_t hi = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0;
  return static_cast<uint16_t>(lo | (hi << 8));
}

void GetInput(Kit& kit, const InputOptions& options) {
  InputLine(kit, options).Run(options.prompt, options.row, options.col);
}

}  // namespace vantrel
