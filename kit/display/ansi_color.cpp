#include "kit/display/ansi_color.h"

#include <array>
#include <string_view>

#include "kit/dropfiles/call_state.h"

namespace vantrel {
namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// ANSI's order of colour digits.
constexpr const char* kForeground[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;",
};
constexpr const char* kBackground[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

// Every whole sequence, ESC plus a foreground part (6 characters) plus a
// background part (3), each stored after a reset: markup resets before
// every colour it opens and appends the two in one piece.
constexpr std::string_view kReset = "\x1b[0m";
using ResetAndSequence = std::array<char, 14>;
constexpr auto kSequences = [] {
  std::array<std::array<ResetAndSequence, 8>, 16> table{};
  for (int f = 0; f < 16; ++f) {
    for (int b = 0; b < 8; ++b) {
      ResetAndSequence& seq = table[f][b];
      for (int i = 0; i < 4; ++i) seq[i] = kReset[i];
      seq[4] = '\x1b';
      for (int i = 0; i < 6; ++i) seq[5 + i] = kForeground[f][i];
      for (int i = 0; i < 3; ++i) seq[11 + i] = kBackground[b][i];
    }
  }
  return table;
}();

constexpr std::string_view kResetAndWhiteOnBlack = "\x1b[0m\x1b[1;37;40m";

}  // namespace

AnsiColorParts AnsiColor(const CallState& call, int fg, int bg) {
  if (!call.colorGraphics) return {"\x1b[1;37;", "40m"};
  const char* f = fg >= 0 && fg <= 15 ? kForeground[fg] : kForeground[15];
  const char* b = bg >= 1 && bg <= 7 ? kBackground[bg] : kBackground[0];
  return {std::string("\x1b") + f, b};
}

std::string_view ResetAndAnsiColorSeq(const CallState& call, int fg, int bg) {
  if (!call.colorGraphics) return kResetAndWhiteOnBlack;
  const ResetAndSequence& seq =
      kSequences[fg >= 0 && fg <= 15 ? fg : 15][bg >= 1 && bg <= 7 ? bg : 0];
  return {seq.data(), seq.size()};
}

void AppendAnsiColorSeq(std::string& out, const CallState& call, int fg, int bg) {
  out.append(ResetAndAnsiColorSeq(call, fg, bg).substr(kReset.size()));
}

std::string AnsiColorSeq(const CallState& call, int fg, int bg) {
  std::string s;
  AppendAnsiColorSeq(s, call, fg, bg);
  return s;
}

}  // namespace vantrel
