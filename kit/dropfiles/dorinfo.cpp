#include "kit/dropfiles/dorinfo.h"

namespace vantrel {

DropResult ReadDorInfo(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

DropResult WriteDorInfo(const CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
