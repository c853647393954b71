#include "kit/dropfiles/tribbs.h"

namespace vantrel {

DropResult ReadTriBbs(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

DropResult WriteTriBbs(const CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
