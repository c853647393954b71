#include "kit/lifecycle/error_screen.h"

#include "kit/display/attribute.h"
#include "kit/display/big_text.h"
#include "kit/display/delay.h"
#include "kit/kit.h"

namespace vantrel {

void ErrorBanner(Kit& kit) {
  BigText(kit, "ERROR!", "#", 8, 20, MakeAttr(31, 4));
}

void ErrorScreen(Kit& kit, std::string_view message) {
  LocalScreen& s = kit.io.screen;
  s.Bell();
  s.SetWindow(1, 25);
  s.SetColor(kLightGray, kBlack);
  s.Clear();
  ErrorBanner(kit);
  s.SetCursor(20, 20);
  s.SetColor(kWhite, kBlack);
  s.PutText(message);
  s.SetWindow(1, 23);
}

void WaitForKey(Kit& kit, unsigned seconds) {
  kit.io.renderer.Present(kit.io.screen);
  int64_t deadline = kit.io.clock.MonotonicMs() + DelayMs(seconds);
  while (kit.io.clock.MonotonicMs() < deadline) {
    if (!kit.io.keyboard.ReadKey().empty()) return;
    if (!kit.io.keyboard.Present()) {
      kit.io.clock.WaitUntil(deadline, kWakeNone);
      continue;
    }
    kit.io.clock.WaitUntil(deadline, kWakeOnKeyboard);
  }
}

}  // namespace vantrel
