#include "kit/lifecycle/run_call.h"

#include <exception>
#include <new>
#include <string>

#include "kit/call_end.h"
#include "kit/kit.h"
#include "kit/lifecycle/door_error.h"
#include "kit/lifecycle/door_exit.h"

namespace vantrel {
namespace {

CallEnd Failed(int code, std::string detail) {
  return CallEnd{.reason = EndReason::kFailure, .failure = Failure{code, 0, Notice::kNone, detail}};
}

// Carries out one end. A failure raised while doing so (the write-back)
// comes out as a new DoorEnd for the caller to carry out instead.
void CarryOut(Kit& kit, const CallEnd& end) {
  switch (end.reason) {
    case EndReason::kNoCall: break;
    case EndReason::kFailure: ReportFailure(kit, end.module, end.failure); break;
    case EndReason::kCarrierLost:
      ShowCarrierLost(kit);
      CloseCall(kit, FarewellMode::kSkip);
      break;
    case EndReason::kQuit: CloseCall(kit, end.farewell); break;
    case EndReason::kIdle:
    case EndReason::kTimeUp:
    case EndReason::kSysopEnd: CloseCall(kit, FarewellMode::kShow); break;
  }
}

}  // namespace

int RunCall(Kit& kit, const std::function<void(Kit&)>& play) {
  CallEnd end;
  try {
    play(kit);
    end = CallEnd{.reason = EndReason::kQuit};
  } catch (const DoorEnd& raised) {
    end = raised.end;
  } catch (const std::bad_alloc&) {
    end = Failed(kErrOutOfMemory, "out of memory");
  } catch (const std::exception& e) {
    // No failure of the door's own comes here; should one, it is reported
    // like any other that ends the door.
    end = Failed(kErrIllegalFunctionCall, std::string("unexpected failure: ") + e.what());
  }

  // From here on a send to a caller who is gone fails quietly instead of
  // raising another end.
  kit.life.ending = true;
  kit.life.carrierEventArmed = false;
  try {
    CarryOut(kit, end);
  } catch (const DoorEnd& during) {
    // Only a failure can be raised now (the write-back's): it is reported,
    // and whatever it raises in turn ends the carrying out.
    try {
      if (during.end.reason == EndReason::kFailure) CarryOut(kit, during.end);
    } catch (const DoorEnd&) {
    }
  }
  kit.io.renderer.Present(kit.io.screen);
  return 0;
}

}  // namespace vantrel
