#include "kit/platform/local_screen.h"

namespace vantrel {

LocalScreen::LocalScreen() {}
void LocalScreen::Write(std::string_view) {}
void LocalScreen::PutText(std::string_view) {}
void LocalScreen::PutCell(int, int, uint8_t, uint8_t) {}
void LocalScreen::NewLine() {}
void LocalScreen::Clear() {}
void LocalScreen::SetWindow(int top, int bottom) { top_ = top; bottom_ = bottom; }
void LocalScreen::SetCursor(int row, int col) { row_ = row; col_ = col; }
void LocalScreen::ShowCursor(bool v) { cursorVisible_ = v; }
void LocalScreen::SetColor(int, int) {}
std::string LocalScreen::RowText(int) const { return ""; }

}  // namespace vantrel
