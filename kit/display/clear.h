#pragma once
// Clearing both screens or one line, and saving the local screen.

#include <array>
#include <cstdint>

namespace vantrel {

struct Kit;

// 2000 cells of the 80 x 25 screen, row by row: character in the low byte,
// PC attribute in the high byte.
using ScreenBuffer = std::array<uint16_t, 2000>;

// Clears both screens to a background colour (8-31 reduced to 0-7, 32 and
// above to 0) and homes the tracked cursor; redraws the sysop's status rows.
void ClearScreen(Kit& kit, int background);

// Blanks one row from a column to its end on both screens; rows outside 1-23
// and columns outside 1-80 do nothing.
void ClrEol(Kit& kit, int row, int col, int background);

// Copies the local screen into the buffer, cell (1,1) first.
void SaveScreen(Kit& kit, ScreenBuffer& buffer);

}  // namespace vantrel
