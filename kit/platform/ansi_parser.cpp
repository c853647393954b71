#include "kit/platform/ansi_parser.h"

namespace vantrel {

int AnsiParser::Event::Param(int index, int minimum, int fallback) const {
  int v = index < count && params[index] >= 0 ? params[index] : fallback;
  return v < minimum ? minimum : v;
}

bool AnsiParser::Step(uint8_t, Event*) { return false; }

}  // namespace vantrel
