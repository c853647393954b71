#pragma once
// DosVersion: the operating system's version as the kit reports it.

#include <utility>

namespace vantrel {

struct Kit;

// Major and minor version of the operating system; a major of 0 reads as 1.
std::pair<int, int> DosVersion(Kit& kit);

}  // namespace vantrel
