#include "kit/display/delay.h"

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;

TEST(Delay, SleepsEighteenTicksASecond) {
  FakeKit f;
  Delay(f.kit, 0);
  EXPECT_EQ(f.clock.MonotonicMs(), 0);
  Delay(f.kit, 3);  // 54 ticks of the PC's 18.2 a second
  EXPECT_EQ(f.clock.MonotonicMs(), 2967);
}

}  // namespace
}  // namespace vantrel
