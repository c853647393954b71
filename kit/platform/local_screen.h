#pragma once
// The sysop's local screen: 80 x 25 cells of character and PC text attribute,
// written either through the console device (an ANSI interpreter that behaves
// like the DOS ANSI driver) or directly, cell by cell, as the BIOS would.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/platform/ansi_parser.h"
#include "kit/platform/colors.h"

namespace vantrel {

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;  // bits 0-3 foreground, 4-6 background, 7 blink
    bool operator==(const Cell&) const = default;
  };

  LocalScreen();

  // Console device: the bytes are interpreted (ANSI sequences, CR, LF, BS,
  // BEL, TAB, FF); other bytes are drawn as code page 437 glyphs at the
  // cursor, wrapping at column 80 and scrolling inside the text window.
  void Write(std::string_view bytes);
  // Direct output: every byte is drawn as a glyph at the cursor in the
  // current colour (control codes too, as the PC character set shows them).
  // Wraps and scrolls like Write.
  void PutText(std::string_view bytes);
  // BIOS write of one cell; the cursor does not move. Rows and columns 1-based.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);
  // A line end: column 1 of the next row, scrolling inside the text window.
  void NewLine();
  // Clears the text window in the current colour and homes the cursor to its
  // top-left corner.
  void Clear();

  // The scrolling text window, rows top..bottom (normally 1-23 or 1-25).
  void SetWindow(int top, int bottom);
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // Cursor, 1-based; clamped to the screen.
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // Colour for following output: foreground 0-31 (16 and up blink), background 0-7.
  void SetColor(int fg, int bg);
  uint8_t Attr() const { return attr_; }

  // The cell at row 1-25, column 1-80.
  const Cell& At(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  // The characters of one row, as bytes (for tests and diagnostics); "" for
  // a row off the screen.
  std::string RowText(int row) const;
  // Counts every bell written through the console device or rung directly.
  int Bells() const { return bells_; }
  void Bell() { ++bells_; }

  // Bumped on every change, so a renderer can tell whether to redraw.
  uint64_t Version() const { return version_; }

 private:
  friend class ScreenActions;
  void Glyph(uint8_t ch);
  void Glyphs(std::string_view text);
  void LineFeed();
  void ScrollUp();
  void Touch() { ++version_; }
  void Dispatch(const AnsiParser::Event& e);
  void Fill(int row, int fromCol, int toCol);

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1, col_ = 1;
  int top_ = 1, bottom_ = kRows;
  int savedRow_ = 1, savedCol_ = 1;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  bool wrapPending_ = false;  // a character went into column 80; the next one wraps
  bool wrap_ = true;          // ESC[?7l turns line wrap at column 80 off
  bool reversed_ = false;     // SGR 7 in force: attr_ holds the colours swapped
  int bells_ = 0;
  uint64_t version_ = 0;
  AnsiParser parser_;
};

}  // namespace vantrel
