#pragma once
// Drop-file format: reader and writer (not built yet).

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

DropResult ReadDoorSys(CallState& call, const DropContext& ctx);
DropResult WriteDoorSys(const CallState& call, const DropContext& ctx);
DropResult ReadUserInfoCall(CallState& call, const DropContext& ctx);
DropResult WriteUserInfoCall(const CallState& call, const DropContext& ctx);

}  // namespace vantrel
