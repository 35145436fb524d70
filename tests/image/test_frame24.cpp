#include "image/Frame24.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(Frame24, AnUnwrittenFrameStillHasZeroRowFiller)
{
    for (int width : {321, 322, 323}) {
        {
            Frame24 dirty(width, 40);  // leaves its bytes behind for the next frame of this size
            for (int row = 0; row < 40; ++row)
                std::fill_n(dirty.scanLine(row), dirty.stride(), std::uint8_t{0xEE});
        }
        const Frame24 frame(width, 40, kUnwritten);
        int nonZero = 0;
        for (int row = 0; row < 40; ++row)
            for (int at = 3 * width; at < frame.stride(); ++at)
                nonZero += frame.scanLine(row)[at] != 0;
        EXPECT_EQ(nonZero, 0) << width;
    }
}

}  // namespace
}  // namespace varnok::test
