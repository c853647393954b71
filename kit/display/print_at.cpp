#include "kit/display/print_at.h"

#include <algorithm>
#include <string>

#include "kit/display/com.h"
#include "kit/display/markup.h"
#include "kit/kit.h"

namespace vantrel {
namespace {

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

bool LocalDisplayOn(const Kit& kit) {
  return kit.call.screenDisplay;
}
bool LocalCall(const Kit& kit) {
  return kit.call.localMode;
}

// A row or column (1-80) in decimal at `at`; returns the end.
char* PutPosition(char* at, int v) {
  if (v >= 10) *at++ = static_cast<char>('0' + v / 10);
  *at++ = static_cast<char>('0' + v % 10);
  return at;
}

}  // namespace

void PrintAt(Kit& kit, std::string_view textIn, const PrintOptions& o) {
  if (o.caseMode != CaseMode::kAsIs) {
    std::string cased(textIn);
    for (char& c : cased) {
      if (o.caseMode == CaseMode::kUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      if (o.caseMode == CaseMode::kLower && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    PrintOptions plain = o;
    plain.caseMode = CaseMode::kAsIs;
    PrintAt(kit, cased, plain);
    return;
  }
  DisplayState& d = kit.display;
  if (o.row != 0) d.curRow = o.row;
  if (o.col != 0) d.curCol = o.col;

  ConvertedText conv = ConvertMarkup(kit.call, textIn, o.fg, o.bg, o.blink, d.rawNext);
  d.curRow = Clamp(d.curRow, 1, 23);
  d.curCol = Clamp(d.curCol, 1, 80);

  int plainLen = static_cast<int>(conv.plain.size());
  if (o.centre && plainLen <= 80) {
    d.curCol = 80 - plainLen <= 1 ? 1 : (80 - plainLen) / 2;
  }

  std::string out;
  if (kit.call.ansiDetected) {
    const std::string& shown = kit.call.colorGraphics ? conv.colored : conv.plain;
    char position[8] = {'\x1b', '['};  // ESC [ row ; col f
    char* end = PutPosition(position + 2, d.curRow);
    *end++ = ';';
    end = PutPosition(end, d.curCol);
    *end++ = 'f';
    constexpr std::string_view kReset = "\x1b[0m";
    out.reserve(static_cast<size_t>(end - position) + shown.size() + kReset.size());
    out.append(position, static_cast<size_t>(end - position)).append(shown).append(kReset);
  } else {
    out = conv.plain;
  }

  if (LocalDisplayOn(kit)) {
    kit.io.screen.SetCursor(d.curRow, d.curCol);
    kit.io.screen.Write(out);
  }
  if (!LocalCall(kit)) {
    if (o.beep) out += '\a';
    ComSendString(kit, out);
  }

  d.curCol = std::min(80, d.curCol + plainLen);
  if (o.newLine) NewLines(kit, 1);
  kit.io.screen.SetColor(kWhite, kBlack);
  d.rawNext = false;
}

void NewLines(Kit& kit, int count) {
  if (count < 1) return;
  DisplayState& d = kit.display;
  for (int n = 0; n < count; ++n) {
    if (!LocalCall(kit)) ComSendString(kit, "\r\n");
    if (LocalDisplayOn(kit)) {
      // Keep the local cursor on the tracked row, so both screens scroll alike.
      kit.io.screen.SetCursor(d.curRow, d.curCol);
      kit.io.screen.NewLine();
    }
    d.curRow += 1;
    if (d.curRow > 23) {
      d.curRow = 23;
      if (kit.input.inputResult != "\r" && !LocalCall(kit)) ComSendString(kit, "\r\n");
    }
  }
  d.curCol = 1;
}

}  // namespace vantrel
