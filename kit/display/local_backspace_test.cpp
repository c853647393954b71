#include "kit/display/local_backspace.h"

#include <gtest/gtest.h>

#include "tests/support/fakes.h"

namespace vantrel {
namespace {

using testing::FakeKit;

TEST(LocalBackspace, BlanksTheCellBeforeTheCursorAndStopsAtTheTopLeft) {
  FakeKit f;
  f.screen.SetCursor(5, 1);
  f.screen.Write("");
  f.screen.PutCell(4, 80, 'x', 7);
  EXPECT_EQ(LocalBackspace(f.kit), std::make_pair(4, 80));
  EXPECT_EQ(f.screen.At(4, 80).ch, ' ');
  f.screen.SetCursor(1, 1);
  EXPECT_EQ(LocalBackspace(f.kit), std::make_pair(1, 1));
}

}  // namespace
}  // namespace vantrel
