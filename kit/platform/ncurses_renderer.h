#pragma once
// Shows the local screen on the sysop's Unix terminal through ncurses: the
// PC's 16 colours on 8 backgrounds, blink, and the code page 437 glyphs in
// Unicode (or ASCII stand-ins where the terminal has no UTF-8). Only cells
// that changed since the last Present are drawn. Input is never read here:
// the keyboard reads the terminal itself.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/platform/local_screen.h"
#include "kit/platform/renderer.h"

struct screen;  // ncurses' SCREEN

namespace vantrel {

class NcursesRenderer : public Renderer {
 public:
  // Takes over the terminal on `fd` (the caller has checked that it is one)
  // for drawing. `programName` starts the message shown on a terminal too
  // small for the screen; `termType` replaces $TERM when not empty.
  // Construct it before the keyboard of the same terminal and destroy it
  // after, so the terminal ends as the sysop had it.
  NcursesRenderer(int fd, std::string programName, std::string termType = "");
  ~NcursesRenderer() override;
  NcursesRenderer(const NcursesRenderer&) = delete;
  NcursesRenderer& operator=(const NcursesRenderer&) = delete;

  // False when the terminal could not be set up (TERM unset or unknown, a
  // type that cannot place the cursor, such as dumb); every operation then
  // does nothing, and Problem says why.
  bool Ok() const { return screen_ != nullptr; }
  // Why the terminal is not drawn on, for the sysop ("TERM=dumb cannot place
  // the cursor"); empty when Ok.
  const std::string& Problem() const { return problem_; }
  // True when glyphs go out as Unicode, false when as ASCII stand-ins.
  bool Utf8() const { return utf8_; }

  // Draws what changed. At 80x25 or more all 25 rows show, at 80x24 rows
  // 1-24; a smaller terminal shows one line saying so instead. Bells rung on
  // the screen since the last call sound once.
  void Present(const LocalScreen& screen) override;
  void Beep() override;
  // Gives the terminal back as it was (for a shell); Resume takes it again
  // and redraws everything. Only output settings are the renderer's; the
  // input side (echo, line editing) is left to the keyboard.
  void Suspend() override;
  void Resume() override;
  // After SIGWINCH (called from ordinary code, not from the signal handler):
  // reads the new size and redraws everything.
  void Resized();

 private:
  enum class Colors { kNone, kEight, kSixteen };
  void Draw(const LocalScreen& screen);
  void DrawCell(int row, int col, LocalScreen::Cell cell);
  void ShowTooSmall();
  bool ReadSize();  // true when the terminal's size changed
  void Refresh();

  screen* screen_ = nullptr;
  int fd_;
  std::string programName_;
  std::string oldLocale_;
  std::string problem_;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  bool utf8_ = false;
  Colors colors_ = Colors::kNone;
  bool suspended_ = false;
  bool shadowValid_ = false;
  bool tooSmallShown_ = false;
  uint64_t drawnVersion_ = 0;
  int bellsHeard_ = -1;
  const LocalScreen* last_ = nullptr;
  std::array<LocalScreen::Cell, LocalScreen::kRows * LocalScreen::kCols> shadow_{};
  std::array<wchar_t, 256> glyphs_{};  // what each byte is drawn as
};

}  // namespace vantrel
