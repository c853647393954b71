#include "kit/display/com.h"

#include "kit/call_end.h"
#include "kit/kit.h"

namespace vantrel {

void ComSendString(Kit& kit, std::string_view bytes) {
  if (bytes.empty()) return;
  if (!kit.io.line.Send(bytes)) CheckCarrierEvent(kit);
}

void CheckCarrierEvent(Kit& kit) {
  if (kit.life.carrierEventArmed && !kit.life.ending &&
      (kit.io.line.CarrierLost() || kit.io.system.StopRequested()))
    CarrierLost(kit);
}

}  // namespace vantrel
