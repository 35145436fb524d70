#include "image/Frame24.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(Frame24, RowsArePaddedToFourBytes)
{
    const std::pair<int, int> widthToStride[] = {{320, 960}, {321, 964}, {322, 968}, {323, 972}, {1, 4}, {0, 0}};
    for (auto [width, stride] : widthToStride)
        EXPECT_EQ(Frame24::strideFor(width), stride) << width;
}

TEST(Frame24, RowsAreStoredBottomUpAndAddressedFromTheTop)
{
    Frame24 frame(321, 3);
    ASSERT_EQ(frame.bits().size(), 964u * 3);
    EXPECT_EQ(frame.scanLine(2), frame.bits().data()) << "the bottom row starts the buffer";
    EXPECT_EQ(frame.scanLine(0), frame.bits().data() + 2 * 964) << "the top row comes last";
    frame.scanLine(0)[0] = 0xAB;
    EXPECT_EQ(frame.bits()[2 * 964], 0xAB);
}

}  // namespace
}  // namespace varnok::test
