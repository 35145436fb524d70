/*
 * Draws a room with grain and, for part of each cycle, a figure crossing it. The constructor
 * paints the room once per noise variant; render() then picks a variant by frame number and draws
 * the figure over it when figureVisible() says so. No state changes after construction, so frames
 * can be rendered in any order.
 */
#include "capture/DemoScene.h"

#include <algorithm>

namespace varnok {
namespace {

constexpr int kNoiseVariants = 8;

struct Bgr {
    int b, g, r;
};

Bgr roomColour(int x, int y, int width, int height)
{
    // The floor is tested first because the cupboard has no lower edge of its own: it ends where
    // the floor begins.
    const int floorTop = height * 2 / 3;
    if (y >= floorTop)
        return {60, 80, 110};  // wooden floor
    const bool window = x > width / 8 && x < width * 3 / 8 && y > height / 8 && y < height * 7 / 16;
    if (window)
        return {235, 220, 200};
    const bool cupboard = x > width * 5 / 8 && x < width * 7 / 8 && y > height / 4;
    if (cupboard)
        return {50, 70, 90};
    const int shade = 150 + 40 * y / std::max(1, floorTop);  // wall lit from above
    return {shade, shade + 5, shade + 10};
}

// A small, fast generator: the scene needs repeatable noise, not good randomness.
std::uint32_t nextNoise(std::uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

std::uint8_t clampByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

DemoScene::DemoScene(FrameSize size, std::uint32_t seed) : size_(size)
{
    // The + 1 keeps seed 0 from starting the generator at zero, a state that shifts and XORs can
    // never leave. The state runs on from one variant to the next, so the grain isn't started over
    // for each.
    std::uint32_t noise = seed * 2654435761u + 1u;
    for (int variant = 0; variant < kNoiseVariants; ++variant) {
        Frame24 room(size.width, size.height);
        for (int y = 0; y < size.height; ++y) {
            std::uint8_t* pixel = room.scanLine(y);
            for (int x = 0; x < size.width; ++x, pixel += 3) {
                const Bgr colour = roomColour(x, y, size.width, size.height);
                // From -2 to 2, and the same for all three channels, so that the grain changes a
                // pixel's brightness and hardly its hue.
                const int grain = static_cast<int>(nextNoise(noise) % 5) - 2;
                pixel[0] = clampByte(colour.b + grain);
                pixel[1] = clampByte(colour.g + grain);
                pixel[2] = clampByte(colour.r + grain);
            }
        }
        noisyRooms_.push_back(std::move(room));
    }
}

bool DemoScene::figureVisible(std::int64_t frameNumber)
{
    // A cycle is 600 frames, and the figure shows in frames 420 to 539 of it.
    const std::int64_t inCycle = frameNumber % (kCycleSeconds * kFramesPerSecond);
    return inCycle >= kCrossingStartSeconds * kFramesPerSecond && inCycle < kCrossingEndSeconds * kFramesPerSecond;
}

Frame24 DemoScene::render(std::int64_t frameNumber) const
{
    // Frames 0 and 8 share a room. The remainder is used as an index, so the frame number must not
    // be negative.
    Frame24 frame = noisyRooms_[static_cast<std::size_t>(frameNumber % kNoiseVariants)];
    if (figureVisible(frameNumber))
        drawFigure(frame, frameNumber);
    return frame;
}

void DemoScene::drawFigure(Frame24& frame, std::int64_t frameNumber) const
{
    const int width = size_.width;
    const int height = size_.height;
    const std::int64_t crossingFrames = (kCrossingEndSeconds - kCrossingStartSeconds) * kFramesPerSecond;
    const std::int64_t step = frameNumber % (kCycleSeconds * kFramesPerSecond) - kCrossingStartSeconds * kFramesPerSecond;
    const int figureWidth = std::max(1, width / 5);
    // The figure starts just outside the left edge and moves right. At width 640 it is 128 wide:
    // step 0 puts its left side at -128, step 60 at 256, and step 119, the last, at 633.
    const int left = static_cast<int>(-figureWidth + (width + figureWidth) * step / crossingFrames);
    const int top = height / 4;
    const int bottom = height * 15 / 16;
    // At height 480 the figure spans rows 120 to 449; the head ends at 186 and the shirt at 268.
    const int headBottom = top + (bottom - top) / 5;
    const int shirtBottom = top + (bottom - top) * 9 / 20;
    for (int y = top; y < bottom; ++y) {
        // A light head and shirt above dark trousers: some of the picture gets
        // brighter and some darker, as with a real person walking in.
        const int inset = y < headBottom ? figureWidth / 4 : 0;
        const Bgr colour = y < shirtBottom ? Bgr{235, 240, 245} : Bgr{35, 30, 30};
        // Cut to the picture, since the figure is partly outside it on entering and leaving;
        // unclipped columns would be written outside the row.
        const int from = std::max(0, left + inset);
        const int to = std::min(width, left + figureWidth - inset);
        std::uint8_t* row = frame.scanLine(y);
        for (int x = from; x < to; ++x) {
            row[3 * x + 0] = static_cast<std::uint8_t>(colour.b);
            row[3 * x + 1] = static_cast<std::uint8_t>(colour.g);
            row[3 * x + 2] = static_cast<std::uint8_t>(colour.r);
        }
    }
}

}  // namespace varnok
