#include "kit/interaction/sysop_keys.h"

#include <string>

#include "kit/call_end.h"
#include "kit/display/clear.h"
#include "kit/display/print_at.h"
#include "kit/display/status_line.h"
#include "kit/interaction/get_input.h"
#include "kit/interaction/pause_prompts.h"
#include "kit/interaction/restore_screen.h"
#include "kit/interaction/time_limits.h"
#include "kit/kit.h"
#include "kit/platform/keyboard.h"

namespace vantrel {
namespace {

constexpr uint16_t Scan(unsigned char code) {
  return static_cast<uint16_t>(code << 8);
}
constexpr uint16_t kEsc = 27;

void FlipAndShowLegend(Kit& kit, bool& flag) {
  flag = !flag;
  kit.status.helpLineShown = false;
  SysopHelpLine(kit);
}

// Alt-X and Alt-N toggle PCBoard's sysop flag, which the BBS acts on after
// the call; other drop files have no place for it.
void ToggleSysopFlag(Kit& kit, const char* letter) {
  CallState& c = kit.call;
  if (IsPcboardCall(c)) c.sysopFlag = c.sysopFlag == letter ? " " : letter;
  if (c.screenDisplay) StatusLine(kit);
}

void DisplayOff(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  kit.call.screenDisplay = false;
  s.SetWindow(1, 25);
  s.SetColor(kLightGray, kBlack);
  s.SetCursor(1, 1);
  s.ShowCursor(false);
  s.Clear();
}

void DisplayOn(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  kit.call.screenDisplay = true;
  s.SetWindow(1, 25);
  s.SetCursor(24, 1);
  s.ShowCursor(true);
  s.SetColor(kBlack, kLightGray);
  for (int col = 1; col <= 80; ++col) {
    s.PutCell(24, col, ' ', 0x70);
    s.PutCell(25, col, ' ', 0x70);
  }
  s.SetColor(kLightGray, kBlack);
  s.SetWindow(1, 23);
  s.SetCursor(1, 1);
  s.ShowCursor(true);
  StatusLine(kit);
}

std::string HourMinute(Kit& kit) {
  return TimeText(kit.io.clock.Now()).substr(0, 5);
}

// What the caller was looking at when the sysop's chat or shell took the
// screen: the cells, the cursor and the input typed so far.
struct CallerView {
  ScreenBuffer cells;
  int row = 1, col = 1;
  std::string input;
};

CallerView SaveCallerView(Kit& kit) {
  CallerView view;
  SaveScreen(kit, view.cells);
  view.row = kit.display.curRow;
  view.col = kit.display.curCol;
  view.input = kit.input.inputResult;
  return view;
}

// Redraws the saved screen on both sides and puts the cursor and the
// interrupted input back, so the prompt goes on where it was.
void RestoreCallerView(Kit& kit, const CallerView& view) {
  RestoreScreen(kit, view.cells);
  kit.display.curRow = view.row;
  kit.display.curCol = view.col;
  MoveTo(kit, view.row, view.col);
  kit.input.inputResult = view.input;
}

}  // namespace

SysopOutcome SysopKey(Kit& kit, uint16_t keyCode) {
  CallState& c = kit.call;
  // The sysop's keys as a table, one key a line.
  // clang-format off
  switch (keyCode) {
    case Scan(scan::kUp): c.sysopTimeAdjust -= 5; StatusLine(kit); break;
    case Scan(scan::kDown): c.sysopTimeAdjust += 5; StatusLine(kit); break;
    case Scan(scan::kLeft): c.securityLevel -= 1; StatusLine(kit); break;
    case Scan(scan::kRight): c.securityLevel += 1; StatusLine(kit); break;
    case kEsc: return kit.input.chatActive ? SysopOutcome::kEndChat : SysopOutcome::kNone;
    case Scan(scan::kHome): SysopHelpLine(kit); break;
    case Scan(scan::kF3): FlipAndShowLegend(kit, c.printerOn); break;
    case Scan(scan::kF4): FlipAndShowLegend(kit, c.pageBell); break;
    case Scan(scan::kF5): SysopShell(kit); break;
    case Scan(scan::kF7): FlipAndShowLegend(kit, c.callerAlarm); break;
    case Scan(scan::kF8): EndCall(kit, CallEnd{.reason = EndReason::kSysopEnd});
    case Scan(scan::kF9): c.screenDisplay ? DisplayOff(kit) : DisplayOn(kit); break;
    case Scan(scan::kF10): if (!kit.input.chatActive) SysopChat(kit); break;
    case Scan(scan::kAltX): ToggleSysopFlag(kit, "X"); break;
    case Scan(scan::kAltN): ToggleSysopFlag(kit, "N"); break;
    default: break;
  }
  // clang-format on
  return SysopOutcome::kNone;
}

void SysopShell(Kit& kit) {
  CallerView view = SaveCallerView(kit);

  NewLines(kit, 1);
  PrintAt(kit, "Sysop has exited to DOS ...", {.fg = kLightRed, .newLine = true});
  NewLines(kit, 1);

  LocalScreen& s = kit.io.screen;
  s.SetWindow(1, 25);
  s.SetColor(kLightGray, kBlack);
  s.Clear();
  kit.io.renderer.Present(s);
  kit.io.system.RunShell();
  s.SetColor(kLightGray, kBlack);
  s.Clear();
  s.SetWindow(1, 23);
  kit.input.lastActivityMs = kit.io.clock.MonotonicMs();

  ClearScreen(kit, 0);
  NewLines(kit, 2);
  PrintAt(kit, "I'm back. Thanks for waiting!",
          {.fg = kLightCyan, .newLine = true, .centre = true});
  PressEnter(kit);
  RestoreCallerView(kit, view);
}

void SysopChat(Kit& kit) {
  CallState& c = kit.call;
  bool savedDisplay = c.screenDisplay;
  c.screenDisplay = true;
  CallerView view = SaveCallerView(kit);

  ClearScreen(kit, 0);
  PrintAt(kit, "Sysop CHAT active at " + HourMinute(kit),
          {.row = kit.display.curRow, .col = kit.display.curCol, .newLine = true});
  Num start = MinutesInDoorAt(kit, kit.io.clock.MonotonicMs());
  kit.input.chatActive = true;
  kit.display.curRow = 3;
  kit.display.curCol = 1;

  LocalScreen& s = kit.io.screen;
  for (;;) {
    s.SetCursor(kit.display.curRow, kit.display.curCol);
    if (kit.input.inputResult == "\x1b") break;
    GetInput(kit, {.fg = kLightGreen, .autoEnter = true});
    s.SetCursor(kit.display.curRow, kit.display.curCol);
  }

  kit.input.inputResult.clear();
  NewLines(kit, 2);
  PrintAt(kit, "Sysop CHAT ended at " + HourMinute(kit),
          {.row = kit.display.curRow, .col = kit.display.curCol, .newLine = true});
  c.sysopTimeAdjust -= MinutesInDoorAt(kit, kit.io.clock.MonotonicMs()) - start;
  StatusLine(kit);

  kit.input.chatActive = false;
  c.screenDisplay = savedDisplay;
  if (!savedDisplay) {
    s.SetColor(kLightGray, kBlack);
    s.SetWindow(1, 25);
    s.Clear();
  }
  PressEnter(kit);
  RestoreCallerView(kit, view);
}

}  // namespace vantrel
