#pragma once
// The handful of platform pieces a kit is built on, passed in at construction.

#include "kit/platform/clock.h"
#include "kit/platform/keyboard.h"
#include "kit/platform/line.h"
#include "kit/platform/local_screen.h"
#include "kit/platform/renderer.h"
#include "kit/platform/system.h"

namespace vantrel {

struct Platform {
  Clock& clock;
  Line& line;
  Keyboard& keyboard;
  LocalScreen& screen;
  Renderer& renderer;
  System& system;
};

}  // namespace vantrel
