#pragma once
// The top-ten list as the kit offers it: entering the caller's final score,
// and the prompt that shows the list.

#include <cstdint>
#include <string_view>

namespace vantrel {

struct Kit;

// Enters `score` for the caller (userName) into the score file and rewrites
// both bulletins. A failure goes to the error trap.
void TopTenAdd(Kit& kit, int32_t score);

// Shows the plain bulletin line by line in its colours, asking first when
// `ask` is "Y".
void TopTenPrompt(Kit& kit, std::string_view ask);

}  // namespace vantrel
