#include "kit/display/ansi_color.h"

#include "kit/dropfiles/call_state.h"

namespace vantrel {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// ANSI's order of colour digits.
const char* const kForeground[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
const char* const kBackground[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

}  // namespace

AnsiColorParts AnsiColor(const CallState& call, int fg, int bg) {
  if (!call.colorGraphics) return {"\x1b[1;37;", "40m"};
  const char* f = fg >= 0 && fg <= 15 ? kForeground[fg] : kForeground[15];
  const char* b = bg >= 1 && bg <= 7 ? kBackground[bg] : kBackground[0];
  return {std::string("\x1b") + f, b};
}

void AppendAnsiColorSeq(std::string& out, const CallState& call, int fg, int bg) {
  if (!call.colorGraphics) {
    out += "\x1b[1;37;40m";
    return;
  }
  // Every foreground part is 6 characters and every background part 3.
  out += '\x1b';
  out.append(fg >= 0 && fg <= 15 ? kForeground[fg] : kForeground[15], 6);
  out.append(bg >= 1 && bg <= 7 ? kBackground[bg] : kBackground[0], 3);
}

std::string AnsiColorSeq(const CallState& call, int fg, int bg) {
  std::string s;
  AppendAnsiColorSeq(s, call, fg, bg);
  return s;
}

}  // namespace vantrel
