#include "kit/display/dos_version.h"

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;

TEST(DosVersion, AMajorOfNoughtReadsAsOne) {
  struct Case {
    std::pair<int, int> system, reported;
  };
  for (const Case& c : {Case{{0, 0}, {1, 0}}, Case{{0, 5}, {1, 5}}, Case{{2, 11}, {2, 11}}}) {
    SCOPED_TRACE(std::to_string(c.system.first) + "." + std::to_string(c.system.second));
    FakeKit f;
    f.system.version = c.system;
    EXPECT_EQ(DosVersion(f.kit), c.reported);
  }
}

}  // namespace
}  // namespace vantrel
