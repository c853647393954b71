#include "kit/display/status_line.h"

#include <algorithm>
#include <string>

#include "kit/call_time.h"
#include "kit/display/attribute.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

// Writes on the status rows cell by cell, so that the last column of row 25
// never scrolls the screen; the cursor ends behind the text.
class StatusWriter {
 public:
  explicit StatusWriter(LocalScreen& s) : s_(s) {}
  void At(int row, int col) {
    row_ = row;
    col_ = col;
  }
  void Color(int fg, int bg) { attr_ = MakeAttr(fg, bg); }
  void Put(const std::string& text) {
    for (unsigned char c : text) {
      if (col_ > 80) break;
      s_.PutCell(row_, col_++, c, attr_);
    }
  }
  int Col() const { return col_; }

 private:
  LocalScreen& s_;
  int row_ = 24, col_ = 1;
  uint8_t attr_ = 0x70;
};

// A number right-aligned in `width` places; "##,###" and "#,###" also put a
// comma before the last three digits.
std::string Picture(long long v, int width, bool comma) {
  std::string digits = std::to_string(v);
  if (comma && digits.size() > 3) digits.insert(digits.size() - 3, ",");
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

std::string TimesOnText(Num n) {
  if (n > 9999) return Picture(n, 6, true);
  if (n > 999) return Picture(n, 5, true);
  if (n > 99) return Picture(n, 3, false);
  if (n > 9) return Picture(n, 2, false);
  return (n < 0 ? "" : " ") + std::to_string(n) + " ";
}

// minutes used or left, right-aligned to end in column 73.
// Where the minutes fields start when they have four digits.
constexpr int kMinutesColumn = 70;

void MinutesField(StatusWriter& w, int row, Num minutes) {
  if (minutes > 999) {
    w.At(row, kMinutesColumn);
    w.Put(Picture(minutes, 4, false));
  } else {
    w.At(row, 71);
    w.Put(Picture(minutes, 3, false));
  }
}

void Blank(StatusWriter& w) {
  w.Color(0, 7);
  w.At(24, 1);
  w.Put(std::string(80, ' '));
  w.At(25, 1);
  w.Put(std::string(80, ' '));
}

void NodeNumber(StatusWriter& w, Num node) {
  w.At(24, 1);
  w.Color(14, 4);
  w.Put(node < 10 ? std::to_string(node) + " " : std::to_string(node));
  w.Color(0, 7);
}

void Finish(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  s.SetWindow(1, 23);
  s.SetColor(kWhite, kBlack);
  int row = kit.display.curRow < 1 ? 1 : kit.display.curRow;
  int col = kit.display.curCol < 1 ? 1 : kit.display.curCol;
  s.SetCursor(row, col);
  s.ShowCursor(true);
}

}  // namespace

void StatusLine(Kit& kit) {
  ComputeTimeLeft(kit);
  if (!kit.call.screenDisplay) return;
  const CallState& c = kit.call;
  LocalScreen& s = kit.io.screen;
  s.SetWindow(1, 25);
  kit.status.helpLineShown = false;
  s.ShowCursor(false);
  StatusWriter w(s);
  Blank(w);
  NodeNumber(w, c.nodeNumber);
  w.Put("(" + c.connectBaud + (!c.localMode && c.errorCorrected ? "E" : "") + ") ");

  std::string title = c.doorTitle + c.doorVersion;
  // The name is cut where the title, two columns after it, still ends before
  // the minutes used (column 70); a title too long for that anyway leaves the
  // name all the room up to those minutes.
  int nameRoom = kMinutesColumn - 1 - 2 - static_cast<int>(title.size()) - (w.Col() - 1);
  if (nameRoom < 0) nameRoom = kMinutesColumn - w.Col();
  w.Put(c.userName.substr(0, static_cast<size_t>(std::max(nameRoom, 0))));
  int col = (79 - static_cast<int>(title.size())) / 2;
  if (w.Col() > col) col = w.Col() + 2;
  w.At(24, col);
  w.Put(title);
  MinutesField(w, 24, c.minutesUsed);
  if (IsPcboardCall(c)) {
    w.At(24, 74);
    w.Color(16, 7);
    w.Put(c.sysopFlag.empty() ? " " : c.sysopFlag.substr(0, 1));
    w.Color(0, 7);
  }
  w.At(24, 75);
  w.Put(c.logonTime);

  w.At(25, 1);
  w.Put(c.ansiDetected ? "G" : "A");
  w.At(25, 3);
  w.Put("(" + c.lastCallDate + ")  ");
  w.At(25, 15);
  // The layout reserves a number between the parentheses that nothing sets.
  w.Put("Sec(0)=" + std::to_string(c.securityLevel));
  w.At(25, 27);
  w.Put("Times On=" + TimesOnText(c.timesOn));
  w.Put("  Up:Dn=" + std::to_string(c.uploadCount) + ":" + std::to_string(c.downloadCount));
  w.At(25, 60);
  w.Put("HOME=Help");
  MinutesField(w, 25, c.minutesLeft);
  w.At(25, 75);
  w.Put(TimeText(kit.io.clock.Now()).substr(0, 5));
  Finish(kit);
}

void SysopHelpLine(Kit& kit) {
  if (kit.status.helpLineShown) {
    kit.status.helpLineShown = false;
    if (kit.call.screenDisplay) StatusLine(kit);
    return;
  }
  kit.status.helpLineShown = true;
  if (!kit.call.screenDisplay) return;
  const CallState& c = kit.call;
  LocalScreen& s = kit.io.screen;
  s.SetWindow(1, 25);
  s.ShowCursor(false);
  StatusWriter w(s);
  Blank(w);
  NodeNumber(w, c.nodeNumber);
  // The arrows are the PC's characters 24 to 27.
  const std::string up(1, '\x18'), down(1, '\x19'), right(1, '\x1a'), left(1, '\x1b');
  if (IsPcboardCall(c))
    w.Put("ALT-N = NEXT   ALT-X = DOS    " + up + " = Time+   " + down + " = Time-   " + right +
          " = Level+   " + left + " = Level-");
  else
    w.Put(" " + up + " = Add Time     " + down + " = Subtract Time     " + right +
          " = Add Level     " + left + " = Subtract Level ");
  w.At(25, 1);
  w.Put("  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat");
  w.At(25, 12);
  w.Put(c.printerOn ? "Y" : "N");
  w.At(25, 24);
  w.Put(c.pageBell ? "Y" : "N");
  w.At(25, 47);
  w.Put(c.callerAlarm ? "Y" : "N");
  Finish(kit);
}

}  // namespace vantrel
