#include "kit/display/dos_version.h"

#include "kit/kit.h"

namespace vantrel {

std::pair<int, int> DosVersion(Kit& kit) {
  auto v = kit.io.system.Version();
  if (v.first == 0) v.first = 1;
  return v;
}

}  // namespace vantrel
