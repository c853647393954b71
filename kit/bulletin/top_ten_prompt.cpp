#include "kit/bulletin/top_ten_prompt.h"

#include "kit/kit.h"

namespace vantrel {

void TopTenAdd(Kit&, int32_t) {}
void TopTenPrompt(Kit&, std::string_view) {}

}  // namespace vantrel
