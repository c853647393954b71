#include "kit/display/local_backspace.h"

#include "kit/kit.h"

namespace vantrel {

std::pair<int, int> LocalBackspace(Kit& kit) {
  LocalScreen& s = kit.io.screen;
  int row = s.CursorRow(), col = s.CursorCol();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = 80;
  }
  s.SetCursor(row, col);
  s.PutText(" ");
  return {row, col};
}

}  // namespace vantrel
