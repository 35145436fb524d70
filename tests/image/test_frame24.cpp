/*
 * Pins down the memory layout and the sharing rules of the 24-bit frame buffer, then the 32-bit
 * drawing made from it. The layout tests come first because the later ones address pixels through
 * scanLine() and rely on that layout. quartered() paints a picture with four different quarters,
 * so a flipped, mirrored or wrongly scaled drawing shows in its corner pixels.
 */
#include "image/CameraFrame.h"
#include "image/Frame24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace varnok::test {
namespace {

TEST(Frame24, RowsArePaddedToFourBytes)
{
    // A row is 3 * width bytes rounded up to a multiple of four: 321 pixels take 963 bytes and
    // become 964, 323 take 969 and become 972, while 320 gives 960 and needs no filler.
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
    // These widths leave 1, 2 and 3 filler bytes a row, each amount the rounding can add.
    for (int width : {321, 322, 323}) {
        {
            Frame24 dirty(width, 40);  // leaves its bytes behind for the next frame of this size
            for (int row = 0; row < 40; ++row)
                std::fill_n(dirty.scanLine(row), dirty.stride(), std::uint8_t{0xEE});
        }
        // The dirty frame is gone by now, so this one may get its memory back with 0xEE still in
        // it. Only the filler is checked.
        const Frame24 frame(width, 40, kUnwritten);
        int nonZero = 0;
        for (int row = 0; row < 40; ++row)
            for (int at = 3 * width; at < frame.stride(); ++at)
                nonZero += frame.scanLine(row)[at] != 0;
        EXPECT_EQ(nonZero, 0) << width;
    }
}

TEST(Frame24, CopiesShareThePixelsUntilOneIsWritten)
{
    Frame24 original(5, 2);
    original.scanLine(0)[0] = 10;
    const Frame24 copy = original;
    // as_const picks the reading scanLine(). The writable one must detach before it hands out its
    // pointer, so calling it here would end the sharing under test.
    EXPECT_EQ(std::as_const(copy).scanLine(0), std::as_const(original).scanLine(0)) << "shared, not copied";

    original.scanLine(0)[0] = 20;
    EXPECT_EQ(copy.scanLine(0)[0], 10) << "the copy keeps what it had";
    EXPECT_EQ(std::as_const(original).scanLine(0)[0], 20);
    EXPECT_NE(std::as_const(copy).scanLine(0), std::as_const(original).scanLine(0));
    EXPECT_FALSE(copy == original);
}

TEST(Frame24, AFrameLeftAloneIsWrittenInPlace)
{
    Frame24 frame(5, 2);
    const std::uint8_t* before = std::as_const(frame).scanLine(1);
    {
        const Frame24 gone = frame;  // shared for a while, then let go
    }
    frame.scanLine(1)[0] = 1;
    EXPECT_EQ(std::as_const(frame).scanLine(1), before);
}

// Blue, green, red of the four quarters: top left, top right, bottom left,
// bottom right.
constexpr std::uint8_t kQuarters[4][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {100, 100, 100}};

// The row index is twice the lower half plus the right half: in an 8 by 6 picture, x = 5 and y = 4
// give 2 + 1 = 3, the bottom right.
Frame24 quartered(int width, int height)
{
    Frame24 frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(kQuarters[(y >= height / 2) * 2 + (x >= width / 2)], 3, frame.scanLine(y) + 3 * x);
    return frame;
}

TEST(BitmapFrame, DrawsUprightInFourBytesAPixelAtAnySize)
{
    const auto frame = bitmapFrame(quartered(8, 6));
    for (const auto& [width, height] : {std::pair{8, 6}, std::pair{4, 3}, std::pair{16, 12}}) {
        const int stride = 4 * width + 8;  // rows wider than the picture
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 0xEE);
        frame->drawScaled(pixels.data(), width, height, stride);
        // Each quarter is checked at its outer corner, which keeps its colour at every scale:
        // quarter 1 of 8 by 6 is x = 7, y = 0.
        for (int quarter = 0; quarter < 4; ++quarter) {
            const int x = (quarter % 2) * (width - 1);
            const int y = (quarter / 2) * (height - 1);
            const std::uint8_t* pixel = pixels.data() + static_cast<std::size_t>(y) * stride + 4 * x;
            EXPECT_EQ(std::vector<int>(pixel, pixel + 4),
                      (std::vector<int>{kQuarters[quarter][0], kQuarters[quarter][1], kQuarters[quarter][2], 255}))
                << width << " x " << height << ", quarter " << quarter;
        }
        EXPECT_EQ(pixels[4 * static_cast<std::size_t>(width)], 0xEE) << "nothing past the row";
    }
}

TEST(BitmapFrame, ItsBitmapIsTheFrameItself)
{
    const Frame24 picture = quartered(8, 6);
    const auto frame = bitmapFrame(picture);
    EXPECT_EQ(frame->size(), (FrameSize{8, 6}));
    EXPECT_EQ(frame->bitmap().scanLine(0), picture.scanLine(0)) << "shared";
    EXPECT_EQ(&frame->bitmap(), &frame->bitmap()) << "made once";
}

}  // namespace
}  // namespace varnok::test
