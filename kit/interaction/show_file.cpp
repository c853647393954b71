#include "kit/interaction/show_file.h"

#include <algorithm>
#include <vector>

#include "kit/call_end.h"
#include "kit/display/clear.h"
#include "kit/display/com.h"
#include "kit/display/delay.h"
#include "kit/display/print_at.h"
#include "kit/dropfiles/drop_rules.h"
#include "kit/interaction/pause_prompts.h"
#include "kit/kit.h"
#include "kit/platform/files.h"

namespace vantrel {

bool IsAnimated(const std::string& text) {
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '\x1b' || text[i + 1] != '[') continue;
    switch (text[i + 2]) {
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'S':
      case 'a':
      case 'b':
      case 'c':
      case 'd':
      case 's': return true;
      default: break;
    }
  }
  return false;
}

void ShowFile(Kit& kit, const std::string& fileName, int pauseAfter) {
  std::string name = Trim(fileName);
  std::string path = ResolvePath(name);
  if (!FileExists(path)) {
    NewLines(kit, 1);
    PrintAt(kit, "File not found!",
            {.fg = kLightRed, .beep = true, .newLine = true, .centre = true});
    Delay(kit, 2);
    return;
  }
  MoveTo(kit, 1, 1);
  std::string text;
  if (int err = ReadFile(path, kLargeFileLimit, &text))
    KitTrap(kit, FailureFromErrno(err, name, 0));
  // Shown up to its first Ctrl-Z, as DOS's TYPE shows a file.
  std::vector<std::string> lines = SplitLines(text, EndMark::kEndsDisplay);
  bool local = kit.call.localMode;
  bool shown = kit.call.screenDisplay;
  DisplayState& d = kit.display;

  if (std::any_of(lines.begin(), lines.end(), IsAnimated)) {
    // One buffer for the whole file: an animation may be megabytes long.
    std::string joined;
    joined.reserve(text.size() + 1);
    for (const std::string& line : lines) joined += line;
    if (shown) {
      kit.io.screen.Write(joined);
      kit.io.screen.Write("\r\n");
    }
    joined += '\0';
    if (!local) ComSendString(kit, joined);
    d.curRow = static_cast<int>(lines.size());
  } else {
    int counter = 1;
    for (const std::string& line : lines) {
      if (shown) {
        kit.io.screen.SetColor(kWhite, kBlack);
        kit.io.screen.Write(line + "\r\n");
      }
      if (!local) ComSendString(kit, line + std::string(1, '\0') + "\r\n");
      d.curRow += 1;
      d.curCol = 1;
      if (++counter == 22) {
        PressEnterOrExit(kit);
        if (kit.input.inputResult == "E" || kit.input.inputResult == "e") break;
        counter = 1;
        ClearScreen(kit, 0);
        // ANSI.SYS homes the cursor on ESC [2J, a VT100-style terminal
        // does not: the caller's next page must not start where the prompt was.
        MoveTo(kit, 1, 1);
      }
    }
  }
  if (pauseAfter == 1) PressEnter(kit);
}

}  // namespace vantrel
