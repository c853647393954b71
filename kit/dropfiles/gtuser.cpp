#include "kit/dropfiles/gtuser.h"

namespace vantrel {

DropResult ReadGtUser(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
