#include "kit/dropfiles/door_sys.h"

namespace vantrel {

DropResult ReadDoorSys(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

DropResult WriteDoorSys(const CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

DropResult ReadUserInfoCall(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

DropResult WriteUserInfoCall(const CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
