#pragma once
// Fakes of the platform for unit tests: a clock that jumps instead of
// sleeping, a scripted line and keyboard, a system with a given command line
// and environment, and a kit built on them.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/platform/clock.h"
#include "kit/platform/keyboard.h"
#include "kit/platform/line.h"
#include "kit/platform/local_screen.h"
#include "kit/platform/renderer.h"
#include "kit/platform/system.h"

namespace vantrel::testing {

// Thrown when a test would wait for ever: nothing scripted and no deadline.
struct WaitedForever : std::runtime_error {
  WaitedForever() : std::runtime_error("waited for ever with nothing scripted") {}
};

// A clock whose time moves only when a test says so: Advance and the waits
// move both clocks (time passes), StepWall moves the wall clock alone (a
// daylight-saving change, NTP, the sysop setting the time).
class FakeClock : public Clock {
 public:
  // Something scripted that may end a wait: returns the monotonic time at
  // which it is ready (INT64_MAX when never) for the given wake mask.
  struct Source {
    virtual ~Source() = default;
    virtual int64_t ReadyAt(unsigned wake) const = 0;
  };

  explicit FakeClock(WallTime start = {2026, 12, 20, 14, 5, 0, 0}) : start_(start) {}

  WallTime Now() override {
    int64_t total = ((start_.hour * 60 + start_.minute) * 60 + start_.second) * 1000 +
                    start_.millisecond + mono_ + WallSteps();
    int64_t days = total / 86400000;
    int64_t ms = total % 86400000;
    WallTime t = start_;
    t.day += static_cast<int>(days);  // good enough for tests: no month roll-over
    t.hour = static_cast<int>(ms / 3600000);
    t.minute = static_cast<int>(ms / 60000 % 60);
    t.second = static_cast<int>(ms / 1000 % 60);
    t.millisecond = static_cast<int>(ms % 1000);
    return t;
  }
  int64_t MonotonicMs() override { return mono_; }
  void WaitUntil(int64_t deadline, unsigned wake) override {
    ++waits_;
    int64_t next = deadline;
    for (const Source* s : sources_) {
      int64_t at = s->ReadyAt(wake);
      if (at <= mono_) return;
      if (at < next) next = at;
    }
    if (next == INT64_MAX) throw WaitedForever();
    if (next > mono_) mono_ = next;
  }

  void Advance(double seconds) { mono_ += static_cast<int64_t>(seconds * 1000); }
  void AdvanceMs(int64_t ms) { mono_ += ms; }
  // The wall clock jumps by `seconds` (back when negative); no time passes.
  void StepWall(double seconds) { StepWallAt(0, seconds); }
  // The same jump `afterSeconds` from now, while the kit waits or works.
  void StepWallAt(double afterSeconds, double seconds) {
    steps_.push_back(
        {mono_ + static_cast<int64_t>(afterSeconds * 1000), static_cast<int64_t>(seconds * 1000)});
  }
  // Sets the wall clock so that it now reads h:m:s on the same day.
  void SetTimeOfDay(int h, int m, int s) {
    WallTime now = Now();
    int64_t want = (h * 3600 + m * 60 + s) * 1000LL;
    int64_t have = (now.hour * 3600 + now.minute * 60 + now.second) * 1000LL + now.millisecond;
    int64_t delta = want - have;
    if (delta < 0) delta += 86400000;
    mono_ += delta;
  }
  void AddSource(const Source* s) { sources_.push_back(s); }
  int Waits() const { return waits_; }

 private:
  WallTime start_;
  int64_t mono_ = 0;
  struct Step {
    int64_t at, ms;  // monotonic time of the step, and its size
  };
  std::vector<Step> steps_;
  int64_t WallSteps() const {
    int64_t sum = 0;
    for (const Step& s : steps_)
      if (s.at <= mono_) sum += s.ms;
    return sum;
  }
  std::vector<const Source*> sources_;
  int waits_ = 0;
};

// A scripted line: bytes queued for the door to receive (each batch ready at
// a given time), everything the door sent, and a carrier that can be dropped.
class FakeLine : public Line, public FakeClock::Source {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) { clock.AddSource(this); }

  // Bytes the caller types, arriving `afterSeconds` from now.
  void Type(const std::string& bytes, double afterSeconds = 0) {
    int64_t at = clock_.MonotonicMs() + static_cast<int64_t>(afterSeconds * 1000);
    for (char c : bytes) incoming_.push_back({at, static_cast<uint8_t>(c)});
  }
  void HangUp(double afterSeconds = 0) {
    hangupAt_ = clock_.MonotonicMs() + static_cast<int64_t>(afterSeconds * 1000);
  }
  // From `afterSeconds` from now on, every send takes `seconds` (a peer slow
  // to take what it is sent).
  void SlowSends(double afterSeconds, double seconds) {
    slowFrom_ = clock_.MonotonicMs() + static_cast<int64_t>(afterSeconds * 1000);
    slowMs_ = static_cast<int64_t>(seconds * 1000);
  }
  std::string TakeSent() {
    std::string s;
    s.swap(sent_);
    return s;
  }
  const std::string& Sent() const { return sent_; }
  int Opens() const { return opens_; }
  int Closes() const { return closes_; }
  int Reinitialises() const { return reinits_; }
  void SetReinitialisable(bool v) { reinitialisable_ = v; }
  void FailOpen(const std::string& why) { openError_ = why; }

  bool Open(int, int, std::string* error) override {
    if (!openError_.empty()) {
      *error = openError_;
      return false;
    }
    open_ = true;
    ++opens_;
    return true;
  }
  void Close() override {
    if (open_) ++closes_;
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void Flush() override {
    while (!incoming_.empty() && incoming_.front().at <= clock_.MonotonicMs())
      incoming_.pop_front();
  }
  bool Waiting() override {
    return open_ && !incoming_.empty() && incoming_.front().at <= clock_.MonotonicMs();
  }
  uint8_t Read() override {
    if (!Waiting()) return 0;
    uint8_t b = incoming_.front().byte;
    incoming_.pop_front();
    return b;
  }
  bool Send(std::string_view bytes) override {
    if (!open_) return true;
    if (CarrierLost()) return false;
    if (clock_.MonotonicMs() >= slowFrom_) clock_.AdvanceMs(slowMs_);
    sent_.append(bytes);
    return true;
  }
  bool CarrierLost() override { return open_ && clock_.MonotonicMs() >= hangupAt_; }
  bool Reinitialise() override {
    ++reinits_;
    return reinitialisable_;
  }

  int64_t ReadyAt(unsigned wake) const override {
    int64_t at = open_ && (wake & (kWakeOnLine | kWakeOnHangup)) ? hangupAt_ : INT64_MAX;
    if ((wake & kWakeOnLine) && open_ && !incoming_.empty() && incoming_.front().at < at)
      at = incoming_.front().at;
    return at;
  }

 private:
  struct Byte {
    int64_t at;
    uint8_t byte;
  };
  FakeClock& clock_;
  std::deque<Byte> incoming_;
  std::string sent_;
  int64_t hangupAt_ = INT64_MAX;
  int64_t slowFrom_ = INT64_MAX, slowMs_ = 0;
  bool open_ = false;
  bool reinitialisable_ = false;
  int opens_ = 0, closes_ = 0, reinits_ = 0;
  std::string openError_;
};

// Keys the sysop presses, each ready at a given time. Extended keys are NUL
// plus the scan code, as the keyboard delivers them.
class FakeKeyboard : public Keyboard, public FakeClock::Source {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) { clock.AddSource(this); }
  void Press(const std::string& key, double afterSeconds = 0) {
    keys_.push_back({clock_.MonotonicMs() + static_cast<int64_t>(afterSeconds * 1000), key});
  }
  void PressScan(unsigned char scanCode, double afterSeconds = 0) {
    Press(std::string(1, '\0') + static_cast<char>(scanCode), afterSeconds);
  }
  // Each character of `text` as its own key press.
  void TypeText(const std::string& text, double afterSeconds = 0) {
    for (char c : text) Press(std::string(1, c), afterSeconds);
  }
  std::string ReadKey() override {
    if (keys_.empty() || keys_.front().at > clock_.MonotonicMs()) return "";
    std::string k = keys_.front().key;
    keys_.pop_front();
    return k;
  }
  bool present = true;  // false: a door without a sysop terminal
  bool Present() const override { return present; }
  int64_t ReadyAt(unsigned wake) const override {
    if (!(wake & kWakeOnKeyboard) || keys_.empty()) return INT64_MAX;
    return keys_.front().at;
  }
  size_t Pending() const { return keys_.size(); }

 private:
  struct Key {
    int64_t at;
    std::string key;
  };
  FakeClock& clock_;
  std::deque<Key> keys_;
};

class FakeSystem : public System {
 public:
  std::string tail;
  std::map<std::string, std::string> env;
  int shells = 0;
  std::string CommandTail() const override { return tail; }
  std::string Env(const std::string& name) const override {
    auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  bool RunShell() override {
    ++shells;
    return true;
  }
  std::pair<int, int> version{6, 1};
  std::pair<int, int> Version() const override { return version; }
  bool stop = false;
  bool StopRequested() const override { return stop; }
  std::vector<std::string> reports;  // what went to the sysop's standard error and system log
  void ReportToSysop(const std::string& message) override { reports.push_back(message); }
  std::set<int> sockets;  // descriptors that are open sockets
  bool IsOpenSocket(int fd) const override { return sockets.count(fd) > 0; }
  int startupsOver = 0;
  void StartupOver() override { ++startupsOver; }
};

class CountingRenderer : public NullRenderer {
 public:
  int beeps = 0, suspends = 0, resumes = 0;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
};

// A kit on fakes. Remote call on an open line by default, ANSI and colour on,
// local display on; tests change what they need.
struct FakeKit {
  FakeClock clock;
  FakeLine line{clock};
  FakeKeyboard keyboard{clock};
  LocalScreen screen;
  CountingRenderer renderer;
  FakeSystem system;
  Kit kit{Platform{clock, line, keyboard, screen, renderer, system}};

  FakeKit() {
    std::string err;
    line.Open(1, 0, &err);
    kit.call.ansiDetected = true;
    kit.call.colorGraphics = true;
    kit.call.screenDisplay = true;
    kit.call.localMode = false;
    kit.call.connectBaud = "38400";
    kit.call.minutesLeftAtStart = 60;
    kit.call.minutesLeft = 60;
    kit.call.nodeNumber = 1;
    kit.call.userName = "Jane Doe";
    kit.call.doorTitle = "QUILLORY";
    kit.call.doorShortName = "QUILLOR";
    kit.call.doorVersion = " 1.1";
    kit.display.curRow = 1;
    kit.display.curCol = 1;
    screen.SetWindow(1, 23);
  }
};

}  // namespace vantrel::testing
