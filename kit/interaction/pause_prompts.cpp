#include "kit/interaction/pause_prompts.h"

#include <string>

#include "kit/display/clear.h"
#include "kit/display/print_at.h"
#include "kit/interaction/get_input.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

void Pause(Kit& kit, const char* ansiText, const std::string& plainText) {
  DisplayState& d = kit.display;
  // Where the output was, so an ANSI caller's screen continues there. It is
  // taken before row 23 is blanked, which moves the tracked cursor there.
  int row, col;
  if (d.curRow == 23) {
    NewLines(kit, 1);
    row = d.curRow;
    col = d.curCol;
  } else {
    row = d.curRow;
    col = d.curCol;
    ClrEol(kit, 23, 1, 0);
  }
  bool ansi = kit.call.ansiDetected;
  if (ansi) {
    PrintAt(kit, ansiText, {.fg = kLightRed, .row = 23, .col = 1, .centre = true});
  } else {
    if (d.curRow < 23) NewLines(kit, 1);
    PrintAt(kit, plainText, {.newLine = true});
  }
  kit.input.suppressNewline = true;
  GetInput(kit, {.maxLen = 1, .fg = kLightGreen, .autoEnter = true, .echo = false});
  if (ansi) {
    ClrEol(kit, 23, 1, 0);
    d.curRow = row;
    d.curCol = col;
  }
}

}  // namespace

void PressEnter(Kit& kit) {
  Pause(kit, " Press <%}ENTER}> to Continue ",
        std::string(27, ' ') + " Press <ENTER> to Continue ");
}

void PressEnterOrExit(Kit& kit) {
  Pause(kit, " Press <%}ENTER}> to Continue or <%}E}> to Exit ",
        std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit");
}

}  // namespace vantrel
