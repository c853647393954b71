#include "kit/platform/local_screen.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace vantrel {

namespace {

using Event = AnsiParser::Event;

constexpr uint8_t kDefaultAttr = 0x07;
constexpr uint8_t kFgMask = 0x07, kBold = 0x08, kBgMask = 0x70, kBlinkBit = 0x80;
constexpr int kTabWidth = 8;

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white)
// in the PC's order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Clamp(int v, int lo, int hi) {
  return std::min(std::max(v, lo), hi);
}

uint8_t SwapColors(uint8_t a) {
  return static_cast<uint8_t>((a & (kBold | kBlinkBit)) | ((a & kFgMask) << 4) |
                              ((a & kBgMask) >> 4));
}

}  // namespace

// The console device's actions, one function per control byte, command and
// SGR attribute, reached through the tables below.
class ScreenActions {
 public:
  using Command = void (*)(LocalScreen&, const Event&);
  using Control = void (*)(LocalScreen&);
  using Rendition = void (*)(LocalScreen&, int value);

  struct CommandEntry {
    uint8_t final;
    bool privateMarker;
    Command run;
  };
  struct ControlEntry {
    uint8_t byte;
    Control run;
  };
  struct RenditionEntry {
    int lo, hi;
    Rendition run;
  };

  static void Bell(LocalScreen& s) { s.Bell(); }
  static void Backspace(LocalScreen& s) { Move(s, s.row_, s.col_ - 1); }
  // DOS expands a tab into blanks up to the next multiple of 8, so it
  // overwrites what it passes, and wraps like any text.
  static void Tab(LocalScreen& s) {
    do {
      s.Glyph(' ');
    } while (!s.wrapPending_ && (s.col_ - 1) % kTabWidth != 0 &&
             !(s.col_ == LocalScreen::kCols && !s.wrap_));
  }
  // The DOS console moves down a row and keeps the column on a line feed.
  static void LineFeed(LocalScreen& s) { s.LineFeed(); }
  static void FormFeed(LocalScreen& s) { s.Clear(); }
  static void CarriageReturn(LocalScreen& s) { Move(s, s.row_, 1); }

  static void CursorUp(LocalScreen& s, const Event& e) {
    MoveInWindow(s, s.row_ - e.Param(0, 1, 1), s.col_);
  }
  static void CursorDown(LocalScreen& s, const Event& e) {
    MoveInWindow(s, s.row_ + e.Param(0, 1, 1), s.col_);
  }
  static void CursorForward(LocalScreen& s, const Event& e) {
    MoveInWindow(s, s.row_, s.col_ + e.Param(0, 1, 1));
  }
  static void CursorBack(LocalScreen& s, const Event& e) {
    MoveInWindow(s, s.row_, s.col_ - e.Param(0, 1, 1));
  }
  // Rows are screen rows, kept inside the text window so that art never
  // reaches the sysop's status rows below it.
  static void CursorPosition(LocalScreen& s, const Event& e) {
    MoveInWindow(s, e.Param(0, 1, 1), e.Param(1, 1, 1));
  }
  static void EraseDisplay(LocalScreen& s, const Event& e) {
    switch (e.Param(0, 0, 0)) {
      case 0:
        s.Fill(s.row_, s.col_, LocalScreen::kCols);
        for (int r = std::max(s.row_ + 1, s.top_); r <= s.bottom_; ++r)
          s.Fill(r, 1, LocalScreen::kCols);
        break;
      case 1:
        for (int r = s.top_; r < s.row_ && r <= s.bottom_; ++r) s.Fill(r, 1, LocalScreen::kCols);
        s.Fill(s.row_, 1, s.col_);
        break;
      case 2: s.Clear(); break;
    }
  }
  static void EraseLine(LocalScreen& s, const Event& e) {
    switch (e.Param(0, 0, 0)) {
      case 0: s.Fill(s.row_, s.col_, LocalScreen::kCols); break;
      case 1: s.Fill(s.row_, 1, s.col_); break;
      case 2: s.Fill(s.row_, 1, LocalScreen::kCols); break;
    }
  }
  static void SelectRendition(LocalScreen& s, const Event& e);
  static void SavePosition(LocalScreen& s, const Event&) {
    s.savedRow_ = s.row_;
    s.savedCol_ = s.col_;
  }
  static void RestorePosition(LocalScreen& s, const Event&) { Move(s, s.savedRow_, s.savedCol_); }
  // Mode 7 is line wrap, as ANSI.SYS has it with "=" and terminals with "?".
  static void SetMode(LocalScreen& s, const Event& e) { Wrap(s, e, true); }
  static void ResetMode(LocalScreen& s, const Event& e) { Wrap(s, e, false); }

  static void Reset(LocalScreen& s, int) {
    s.attr_ = kDefaultAttr;
    s.reversed_ = false;
  }
  static void Bold(LocalScreen& s, int) { s.attr_ |= kBold; }
  static void Normal(LocalScreen& s, int) { s.attr_ &= ~kBold; }
  static void Blink(LocalScreen& s, int) { s.attr_ |= kBlinkBit; }
  static void Steady(LocalScreen& s, int) { s.attr_ &= ~kBlinkBit; }
  static void Reverse(LocalScreen& s, int) {
    if (!s.reversed_) s.attr_ = SwapColors(s.attr_);
    s.reversed_ = true;
  }
  static void Unreverse(LocalScreen& s, int) {
    if (s.reversed_) s.attr_ = SwapColors(s.attr_);
    s.reversed_ = false;
  }
  static void Foreground(LocalScreen& s, int v) {
    SetField(s, s.reversed_ ? 4 : 0, kAnsiToPc[(v - 30) & 7]);
  }
  static void Background(LocalScreen& s, int v) {
    SetField(s, s.reversed_ ? 0 : 4, kAnsiToPc[(v - 40) & 7]);
  }
  static void DefaultForeground(LocalScreen& s, int) { Foreground(s, 37); }
  static void DefaultBackground(LocalScreen& s, int) { Background(s, 40); }

  static void Dispatch(LocalScreen& s, const Event& e);

 private:
  static void Move(LocalScreen& s, int row, int col) {
    s.row_ = Clamp(row, 1, LocalScreen::kRows);
    s.col_ = Clamp(col, 1, LocalScreen::kCols);
    s.Touch();
  }
  static void MoveInWindow(LocalScreen& s, int row, int col) {
    Move(s, Clamp(row, s.top_, s.bottom_), col);
  }
  static void SetField(LocalScreen& s, int shift, uint8_t color) {
    s.attr_ = static_cast<uint8_t>((s.attr_ & ~(kFgMask << shift)) | (color << shift));
  }
  static void Wrap(LocalScreen& s, const Event& e, bool on) {
    for (int i = 0; i < e.count; ++i)
      if (e.Param(i, 0, 0) == 7) s.wrap_ = on;
  }

  static const CommandEntry kCommands[];
  static const ControlEntry kControls[];
  static const RenditionEntry kRenditions[];
};

const ScreenActions::CommandEntry ScreenActions::kCommands[] = {
    {'A', false, CursorUp},        {'B', false, CursorDown},      {'C', false, CursorForward},
    {'D', false, CursorBack},      {'H', false, CursorPosition},  {'J', false, EraseDisplay},
    {'K', false, EraseLine},       {'f', false, CursorPosition},  {'h', true, SetMode},
    {'l', true, ResetMode},        {'m', false, SelectRendition}, {'s', false, SavePosition},
    {'u', false, RestorePosition},
};

// Every other control byte is drawn as its PC glyph, as the DOS console does.
const ScreenActions::ControlEntry ScreenActions::kControls[] = {
    {0x07, Bell},     {0x08, Backspace}, {0x09, Tab},
    {0x0A, LineFeed}, {0x0C, FormFeed},  {0x0D, CarriageReturn},
};

const ScreenActions::RenditionEntry ScreenActions::kRenditions[] = {
    {0, 0, Reset},
    {1, 1, Bold},
    {5, 5, Blink},
    {7, 7, Reverse},
    {22, 22, Normal},
    {25, 25, Steady},
    {27, 27, Unreverse},
    {30, 37, Foreground},
    {39, 39, DefaultForeground},
    {40, 47, Background},
    {49, 49, DefaultBackground},
};

void ScreenActions::SelectRendition(LocalScreen& s, const Event& e) {
  // The table above by value, looked up once per parameter (art sets colours
  // all the time); values past its end mean nothing.
  static const auto byValue = [] {
    std::array<Rendition, 50> t{};
    for (const RenditionEntry& r : kRenditions)
      for (int v = r.lo; v <= r.hi; ++v) t[v] = r.run;
    return t;
  }();
  int n = std::max(e.count, 1);  // ESC[m is ESC[0m
  for (int i = 0; i < n; ++i) {
    int v = e.Param(i, 0, 0);
    if (v < static_cast<int>(byValue.size()) && byValue[v]) byValue[v](s, v);
  }
}

void ScreenActions::Dispatch(LocalScreen& s, const Event& e) {
  switch (e.kind) {
    case Event::kPrint: s.Glyph(e.byte); return;
    case Event::kControl:
      for (const ControlEntry& c : kControls) {
        if (c.byte == e.byte) {
          if (c.byte != 0x07) s.wrapPending_ = false;
          c.run(s);
          return;
        }
      }
      s.Glyph(e.byte);
      return;
    case Event::kCsi: {
      // The table above by marker and final byte (0x40-0x7E), looked up for
      // every sequence.
      static const auto byFinal = [] {
        std::array<std::array<Command, 64>, 2> t{};
        for (const CommandEntry& c : kCommands) t[c.privateMarker][c.final - 0x40] = c.run;
        return t;
      }();
      if (e.byte != 'm') s.wrapPending_ = false;  // colours keep a pending wrap
      if (e.byte < 0x40 || e.byte > 0x7E) return;
      if (Command run = byFinal[e.privateMarker][e.byte - 0x40]) run(s, e);
      return;  // anything else is dropped
    }
  }
}

LocalScreen::LocalScreen() = default;

void LocalScreen::Write(std::string_view bytes) {
  // Text between sequences is drawn straight away, as the parser would have
  // it drawn, and a whole plain sequence (a colour, a position) is read in
  // one go; control bytes and the rest go through the parser byte by byte.
  // Display files and echoes are mostly text and colours.
  AnsiParser::Event e;
  size_t i = 0;
  while (i < bytes.size()) {
    if (parser_.InText()) {
      size_t run = i;
      while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x20) ++run;
      if (run > i) {
        Glyphs(bytes.substr(i, run - i));
        i = run;
        continue;
      }
      if (size_t taken = parser_.TakeSequence(bytes.substr(i), &e)) {
        Dispatch(e);
        i += taken;
        continue;
      }
    }
    if (parser_.Step(static_cast<unsigned char>(bytes[i++]), &e)) Dispatch(e);
  }
}

void LocalScreen::Dispatch(const AnsiParser::Event& e) {
  ScreenActions::Dispatch(*this, e);
}

void LocalScreen::PutText(std::string_view bytes) {
  for (unsigned char b : bytes) Glyph(b);
}

void LocalScreen::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[(row - 1) * kCols + (col - 1)] = {ch, attr};
  Touch();
}

void LocalScreen::NewLine() {
  wrapPending_ = false;
  col_ = 1;
  LineFeed();
}

void LocalScreen::Clear() {
  for (int r = top_; r <= bottom_; ++r) Fill(r, 1, kCols);
  wrapPending_ = false;
  row_ = top_;
  col_ = 1;
  Touch();
}

void LocalScreen::SetWindow(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  bottom_ = std::clamp(bottom, top_, kRows);
  Touch();
}

void LocalScreen::SetCursor(int row, int col) {
  wrapPending_ = false;
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  Touch();
}

void LocalScreen::ShowCursor(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  Touch();
}

void LocalScreen::SetColor(int fg, int bg) {
  attr_ = static_cast<uint8_t>(((fg & 16) << 3) | ((bg & 7) << 4) | (fg & 15));
  reversed_ = false;
}

std::string LocalScreen::RowText(int row) const {
  if (row < 1 || row > kRows) return "";
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(At(row, c).ch);
  return text;
}

// The character goes at the cursor. After column 80 the wrap waits for the
// next character, as on the callers' terminals: a full row followed by a line
// end moves down one row, not two, and a full last row does not scroll.
void LocalScreen::Glyph(uint8_t ch) {
  if (wrapPending_) {
    wrapPending_ = false;
    col_ = 1;
    LineFeed();
  }
  cells_[(row_ - 1) * kCols + (col_ - 1)] = {ch, attr_};
  if (col_ < kCols)
    ++col_;
  else if (wrap_)
    wrapPending_ = true;
  Touch();
}

// Glyph for each byte, a row at a time.
void LocalScreen::Glyphs(std::string_view text) {
  size_t n = text.size();
  const char* p = text.data();
  while (n > 0) {
    if (wrapPending_) {
      wrapPending_ = false;
      col_ = 1;
      LineFeed();
    }
    Cell* row = &cells_[(row_ - 1) * kCols];
    size_t take = std::min(n, static_cast<size_t>(kCols - col_ + 1));
    for (size_t k = 0; k < take; ++k) row[col_ - 1 + k] = {static_cast<uint8_t>(p[k]), attr_};
    p += take;
    n -= take;
    col_ += static_cast<int>(take) - 1;  // on the last cell drawn
    if (col_ < kCols) {
      ++col_;
    } else if (wrap_) {
      wrapPending_ = true;
    } else if (n > 0) {
      // Without line wrap the rest lands on column 80, each over the last.
      row[kCols - 1] = {static_cast<uint8_t>(p[n - 1]), attr_};
      n = 0;
    }
  }
  Touch();
}

// Down one row; at the bottom of the text window the window scrolls. Below
// the window (the cursor put on a status row) it only moves, never scrolls.
void LocalScreen::LineFeed() {
  if (row_ == bottom_)
    ScrollUp();
  else if (row_ < kRows)
    ++row_;
  Touch();
}

void LocalScreen::ScrollUp() {
  auto rowStart = [this](int row) { return cells_.begin() + (row - 1) * kCols; };
  std::copy(rowStart(top_ + 1), rowStart(bottom_ + 1), rowStart(top_));
  Fill(bottom_, 1, kCols);
}

void LocalScreen::Fill(int row, int fromCol, int toCol) {
  for (int c = fromCol; c <= toCol; ++c) cells_[(row - 1) * kCols + (c - 1)] = {' ', attr_};
  Touch();
}

}  // namespace vantrel
