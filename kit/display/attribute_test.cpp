#include "kit/display/attribute.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Attribute, MakeAndSplit) {
  EXPECT_EQ(MakeAttr(15, 1), 31);
  EXPECT_EQ(MakeAttr(31, 4), 207);
  EXPECT_EQ(SplitAttr(207), std::make_pair(31, 4));
  EXPECT_EQ(SplitAttr(0x1E), std::make_pair(14, 1));
}

}  // namespace
}  // namespace vantrel
