#pragma once
// Drop-file format: reader and writer (not built yet).

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

DropResult ReadPcboardSys(CallState& call, const DropContext& ctx);
DropResult WritePcboardSys(const CallState& call, const DropContext& ctx);
DropResult ReadUsersSys(CallState& call, const DropContext& ctx);
DropResult WriteUsersSys(const CallState& call, const DropContext& ctx);

}  // namespace vantrel
