#include "kit/dropfiles/door32_sys.h"

namespace vantrel {

DropResult ReadDoor32Sys(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
