#pragma once
// Drop-file format: reader and writer (not built yet).

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

DropResult ReadDorInfo(CallState& call, const DropContext& ctx);
DropResult WriteDorInfo(const CallState& call, const DropContext& ctx);

}  // namespace vantrel
