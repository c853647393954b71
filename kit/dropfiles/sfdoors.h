#pragma once
// Drop-file format: reader and writer (not built yet).

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

DropResult ReadSfDoors(CallState& call, const DropContext& ctx);
DropResult WriteSfDoors(const CallState& call, const DropContext& ctx);

}  // namespace vantrel
