#include "kit/dropfiles/chain_txt.h"

namespace vantrel {

DropResult ReadChainTxt(CallState&, const DropContext&) {
  return Failure{kErrIllegalFunctionCall, 0, Notice::kNone, "this drop-file format is not supported yet"};
}

}  // namespace vantrel
