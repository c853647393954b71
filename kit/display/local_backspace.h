#pragma once
// The destructive backspace on the local screen.

#include <utility>

namespace vantrel {

struct Kit;

// Blanks the cell before the local cursor (the last column of the row above
// when in column 1) and returns its 1-based row and column.
std::pair<int, int> LocalBackspace(Kit& kit);

}  // namespace vantrel
