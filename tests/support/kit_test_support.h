#pragma once
// Helpers for the tests of the kit's interaction and lifecycle and of the
// game: the caller's screen rebuilt from what was sent, a working folder of
// fixture files for the files the door opens by bare name, and counting.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kit/dropfiles/drop_test_support.h"
#include "kit/interaction/time_limits.h"
#include "kit/kit.h"
#include "kit/lifecycle/run_call.h"
#include "kit/platform/local_screen.h"
#include "tests/support/fakes.h"

namespace vantrel::testing {

// Makes the fake kit's call one that started now: the door's start minute,
// the log-on time and the last keystroke, so that the time figures are real.
// Its end writes no drop file back (CHAIN.TXT is never rewritten).
inline void StartedNow(FakeKit& f) {
  ClockReading now = f.clock.Read();
  StartDoorClock(f.kit, now);
  f.kit.call.logonMinute = MinuteOfDay(now.wall);
  f.kit.call.logonTime = TimeText(now.wall).substr(0, 5);
  f.kit.call.dropFileType = DropFileType::kChainTxt;
}

// A DOOR.SYS of a caller on node 2 at 38400 with 60 minutes left, on the
// given port ("COM0:" reports a call at the sysop's keyboard) and graphics
// line ("GR" for colour).
inline std::string DoorSysFixture(const std::string& port = "COM1:",
                                  const std::string& graphics = "GR") {
  return Joined(Edited(std::vector<std::string>(52), {{1, port},
                                                      {2, "38400"},
                                                      {3, "8"},
                                                      {4, "2"},
                                                      {5, "38400"},
                                                      {6, "Y"},
                                                      {10, "Jane Doe"},
                                                      {15, "50"},
                                                      {16, "12"},
                                                      {17, "03/14/93"},
                                                      {19, "60"},
                                                      {20, graphics}}));
}

// A door configuration file naming the drop file, then "Test BBS" and the
// sysop Sam Sysop; `more` adds lines 5 and on.
inline std::string ConfigFixture(const std::string& dropPath, const std::string& more = "") {
  return dropPath + "\r\n  Test BBS  \r\nSam\r\nSysop\r\n" + more;
}

// What the caller's ANSI terminal shows after receiving `sent` (NUL bytes,
// which terminals ignore, are dropped).
inline LocalScreen CallerScreen(const std::string& sent) {
  LocalScreen screen;
  std::string bytes;
  for (char c : sent)
    if (c != '\0') bytes += c;
  screen.Write(bytes);
  return screen;
}

// True when the large "ERROR!" of "#" in blinking white on red covers rows
// 8-15 from column 20, and nothing of it lies outside.
inline bool ErrorBannerShown(const LocalScreen& s) {
  int inside = 0;
  for (int row = 1; row <= LocalScreen::kRows; ++row)
    for (int col = 1; col <= LocalScreen::kCols; ++col) {
      if (s.At(row, col).ch != '#') continue;
      if (row < 8 || row > 15 || col < 20 || col > 67 || s.At(row, col).attr != 0xCF) return false;
      ++inside;
    }
  return inside > 0;
}

// A test on a fresh fake kit whose call started now (see StartedNow).
class KitTest : public ::testing::Test {
 protected:
  KitTest() { StartedNow(f); }

  FakeKit f;
  Kit& kit = f.kit;
};

// Runs `end` as the program runs a call (RunCall), so that the end it must
// raise is carried out, and returns that end; a call that goes on fails the
// test.
template <typename F>
CallEnd ExpectDoorEnd(Kit& kit, F end) {
  bool wentOn = false;
  EXPECT_EQ(RunCall(kit,
                    [&](Kit&) {
                      end();
                      wentOn = true;
                    }),
            0);
  if (wentOn) ADD_FAILURE() << "the call went on";
  return kit.life.end;
}

// How often `part` occurs in `text`.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

// A temporary folder that is the current directory while the object lives.
class InTempDir {
 public:
  InTempDir() {
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) old_ = buf;
    EXPECT_EQ(::chdir(dir_.Path("").c_str()), 0);
  }
  ~InTempDir() {
    if (!old_.empty()) {
      EXPECT_EQ(::chdir(old_.c_str()), 0);
    }
  }
  InTempDir(const InTempDir&) = delete;
  InTempDir& operator=(const InTempDir&) = delete;

  std::string Write(const std::string& name, const std::string& content) const {
    return dir_.Write(name, content);
  }
  std::string Read(const std::string& name) const { return dir_.Read(name); }
  bool Has(const std::string& name) const { return dir_.Has(name); }
  std::string Path(const std::string& name) const { return dir_.Path(name); }

 private:
  std::string old_;
  TempDir dir_;
};

}  // namespace vantrel::testing
