#include "kit/platform/ncurses_renderer.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "kit/platform/cp437.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>  // last: it defines macros with short, common names

namespace vantrel {

namespace {

constexpr int kMinRows = 24;
constexpr int kFullRows = LocalScreen::kRows;
constexpr int kCols = LocalScreen::kCols;

// PC colour numbers (black, blue, green, cyan, red, magenta, brown, grey) in
// curses' order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Colour pairs are numbered so that grey on black, the PC's normal text, is
// pair 0: the terminal's default pair, which cannot be redefined.
int PairNumber(int fg, int bg, int foregrounds) {
  int combinations = foregrounds * 8;
  int index = bg * foregrounds + fg;
  return (index - 7 + combinations) % combinations;
}

// Why the terminal type cannot draw the screen; empty when it can. A type
// the terminfo database lacks would leave the screen blank, one without
// cursor addressing (dumb) would show the rows run together.
std::string TerminalTypeProblem(const char* type, int fd) {
  const char* name = type ? type : std::getenv("TERM");
  if (!name || !*name) return "TERM is not set";
  std::string term = std::string("TERM=") + name;
  int lookup = 0;
  if (setupterm(type, fd, &lookup) != OK)
    return term + (lookup == -1 ? ": the terminfo database cannot be found"
                                : " is not in the terminfo database");
  const char* cup = tigetstr("cup");
  bool addressable = cup && cup != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(nullptr));
  if (!addressable) return term + " cannot place the cursor";
  return "";
}

}  // namespace

NcursesRenderer::NcursesRenderer(int fd, std::string programName, std::string termType)
    : fd_(fd), programName_(std::move(programName)) {
  // Only the character type: ncursesw needs it for Unicode output, while the
  // rest of the door keeps the C locale's numbers and case rules.
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  oldLocale_ = old ? old : "C";
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Look the terminal type up first: a failed newterm leaks inside ncurses.
  const char* type = termType.empty() ? nullptr : termType.c_str();
  problem_ = TerminalTypeProblem(type, fd_);
  if (!problem_.empty()) return;

  int outFd = dup(fd), inFd = dup(fd);
  if (outFd >= 0) out_ = fdopen(outFd, "w");
  if (inFd >= 0) in_ = fdopen(inFd, "r");
  if (!out_ || !in_) {
    if (out_)
      fclose(out_);
    else if (outFd >= 0)
      close(outFd);
    if (in_)
      fclose(in_);
    else if (inFd >= 0)
      close(inFd);
    out_ = in_ = nullptr;
    return;
  }
  termios found{};
  bool haveFound = tcgetattr(fd_, &found) == 0;
  screen_ = newterm(type, out_, in_);
  if (!screen_) return;
  set_term(screen_);
  // newterm also turns echo and line editing off. The input side belongs to
  // the keyboard: put it back, so that ncurses' own settings, applied again
  // on Resume, only ever concern output.
  termios now{};
  if (haveFound && tcgetattr(fd_, &now) == 0) {
    now.c_iflag = found.c_iflag;
    now.c_lflag = found.c_lflag;
    std::memcpy(now.c_cc, found.c_cc, sizeof now.c_cc);
    tcsetattr(fd_, TCSANOW, &now);
    def_prog_mode();
  }
  typeahead(-1);  // never hold back drawing because the sysop is typing
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  if (has_colors() && start_color() == OK) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8)
      colors_ = Colors::kSixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8)
      colors_ = Colors::kEight;
  }
  if (colors_ != Colors::kNone) {
    int foregrounds = colors_ == Colors::kSixteen ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < foregrounds; ++fg) {
        int pair = PairNumber(fg, bg, foregrounds);
        if (pair == 0) continue;
        init_pair(static_cast<short>(pair), static_cast<short>(kPcToCurses[fg & 7] + (fg & 8)),
                  kPcToCurses[bg]);
      }
    }
  }

  for (int b = 0; b < 256; ++b) {
    wchar_t wc = static_cast<wchar_t>(Cp437Glyph(static_cast<uint8_t>(b)));
    glyphs_[b] =
        utf8_ && wcwidth(wc) == 1 ? wc : static_cast<wchar_t>(Cp437Ascii(static_cast<uint8_t>(b)));
  }
  ReadSize();
  erase();
}

NcursesRenderer::~NcursesRenderer() {
  if (screen_) {
    set_term(screen_);
    if (!suspended_) endwin();
    delscreen(screen_);
  }
  if (out_) fclose(out_);
  if (in_) fclose(in_);
  std::setlocale(LC_CTYPE, oldLocale_.c_str());
}

void NcursesRenderer::Present(const LocalScreen& screen) {
  if (!screen_ || suspended_) return;
  set_term(screen_);
  if (bellsHeard_ >= 0 && screen.Bells() > bellsHeard_) beep();
  bellsHeard_ = screen.Bells();
  // A resize nobody reported (the signal went to ncurses' own handler).
  if (ReadSize()) {
    shadowValid_ = false;
    tooSmallShown_ = false;
    clearok(curscr, TRUE);
  }
  if (last_ == &screen && shadowValid_ && screen.Version() == drawnVersion_) return;
  last_ = &screen;
  Draw(screen);
}

void NcursesRenderer::Draw(const LocalScreen& screen) {
  int rows = COLS >= kCols && LINES >= kFullRows  ? kFullRows
             : COLS >= kCols && LINES >= kMinRows ? kMinRows
                                                  : 0;
  if (rows == 0) {
    ShowTooSmall();
    return;
  }
  if (tooSmallShown_ || !shadowValid_) erase();
  tooSmallShown_ = false;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const LocalScreen::Cell& cell = screen.At(r, c);
      LocalScreen::Cell& seen = shadow_[(r - 1) * kCols + (c - 1)];
      if (shadowValid_ && seen == cell) continue;
      DrawCell(r, c, cell);
      seen = cell;
    }
  }
  shadowValid_ = true;
  drawnVersion_ = screen.Version();
  bool cursorShown = screen.CursorVisible() && screen.CursorRow() <= rows;
  curs_set(cursorShown ? 1 : 0);
  if (cursorShown) move(screen.CursorRow() - 1, screen.CursorCol() - 1);
  Refresh();
}

void NcursesRenderer::DrawCell(int row, int col, LocalScreen::Cell cell) {
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  switch (colors_) {
    case Colors::kSixteen: pair = static_cast<short>(PairNumber(fg, bg, 16)); break;
    case Colors::kEight:
      pair = static_cast<short>(PairNumber(fg & 7, bg, 8));
      if (fg & 8) attrs |= A_BOLD;
      break;
    case Colors::kNone:
      if (fg & 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  // The bottom-right cell of the terminal refuses to advance the cursor;
  // inserting there places the character without moving it.
  bool lastCell = row == LINES && col == COLS;
  if (utf8_) {
    wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    if (lastCell)
      mvwins_wch(stdscr, row - 1, col - 1, &cc);
    else
      mvwadd_wch(stdscr, row - 1, col - 1, &cc);
  } else {
    chtype ch = static_cast<chtype>(static_cast<unsigned char>(glyphs_[cell.ch])) | attrs |
                COLOR_PAIR(pair);
    if (lastCell)
      mvwinsch(stdscr, row - 1, col - 1, ch);
    else
      mvwaddch(stdscr, row - 1, col - 1, ch);
  }
}

void NcursesRenderer::ShowTooSmall() {
  if (tooSmallShown_) return;
  std::string text = programName_ + " needs a terminal of at least " + std::to_string(kCols) + "x" +
                     std::to_string(kMinRows) + " (this one is " + std::to_string(COLS) + "x" +
                     std::to_string(LINES) +
                     "). Enlarge the window: the call goes on meanwhile and shows again "
                     "once the window is large enough.";
  erase();
  attrset(A_NORMAL);
  // Word-wrapped, so that it can be read on a narrow terminal too.
  size_t pos = 0;
  for (int line = 0; line < LINES && pos < text.size(); ++line) {
    size_t width = static_cast<size_t>(COLS > 0 ? COLS : 1);
    size_t len = std::min(width, text.size() - pos);
    if (pos + len < text.size()) {
      size_t blank = text.rfind(' ', pos + len);
      if (blank != std::string::npos && blank > pos) len = blank - pos;
    }
    mvaddnstr(line, 0, text.c_str() + pos, static_cast<int>(len));
    pos += len;
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  curs_set(0);
  Refresh();
  tooSmallShown_ = true;
  shadowValid_ = false;  // everything is drawn again once the terminal is big enough
}

void NcursesRenderer::Beep() {
  if (!screen_ || suspended_) return;
  set_term(screen_);
  beep();
}

void NcursesRenderer::Suspend() {
  if (!screen_ || suspended_) return;
  set_term(screen_);
  def_prog_mode();
  endwin();
  suspended_ = true;
}

void NcursesRenderer::Resume() {
  if (!screen_ || !suspended_) return;
  set_term(screen_);
  suspended_ = false;
  ReadSize();  // the shell may have run in a resized window
  clearok(curscr, TRUE);
  shadowValid_ = false;
  tooSmallShown_ = false;
  if (last_)
    Draw(*last_);
  else
    Refresh();
}

void NcursesRenderer::Resized() {
  if (!screen_) return;
  set_term(screen_);
  ReadSize();
  shadowValid_ = false;
  tooSmallShown_ = false;
  if (suspended_) return;
  clearok(curscr, TRUE);
  if (last_) Draw(*last_);
}

bool NcursesRenderer::ReadSize() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
  resizeterm(ws.ws_row, ws.ws_col);
  return true;
}

void NcursesRenderer::Refresh() {
  refresh();
  std::fflush(out_);
}

}  // namespace vantrel
