// The ring of a camera's last seconds, offered frames as a camera at a given
// rate delivers them.
#include "capture/PreRollRing.h"
#include "image/CameraFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace varnok::test {
namespace {

// A camera at `framesPerSecond` whose frames, numbered from 1, go to the ring.
struct RingCamera {
    explicit RingCamera(double framesPerSecond) : framesPerSecond(framesPerSecond) {}

    double framesPerSecond;
    PreRollRing ring;
    std::uint64_t delivered = 0;

    void deliver(int frames, FrameSize size = {16, 8})
    {
        for (int i = 0; i < frames; ++i, ++delivered)
            ring.offer(bitmapFrame(Frame24(size.width, size.height)), delivered + 1,
                       PreRollRing::Time(std::llround(delivered * 1e6 / framesPerSecond)));
    }
};

std::vector<std::uint64_t> numbersOf(const std::vector<NumberedFrame>& frames)
{
    std::vector<std::uint64_t> numbers;
    for (const NumberedFrame& frame : frames)
        numbers.push_back(frame.number);
    return numbers;
}

// first, first + step, ... for `count` numbers, each `times` times.
std::vector<std::uint64_t> series(std::uint64_t first, std::uint64_t step, int count, int times = 1)
{
    std::vector<std::uint64_t> numbers;
    for (int i = 0; i < count; ++i)
        numbers.insert(numbers.end(), static_cast<std::size_t>(times), first + step * static_cast<std::uint64_t>(i));
    return numbers;
}

TEST(PreRollRing, TakesTheFramesARecordingAtItsRateWouldHaveTakenBeforeTheNewest)
{
    struct Case {
        double cameraRate;
        double keptRate;
        int seconds;
        int delivered;  // the newest is this one
        std::vector<std::uint64_t> expected;
    };
    const Case cases[] = {
        {10, 10, 2, 100, series(80, 1, 20)},
        {30, 10, 2, 301, series(241, 3, 20)},    // every third frame
        {5, 10, 2, 50, series(40, 1, 10, 2)},    // a slower camera: each frame twice
        {30, 30, 1, 100, series(70, 1, 30)},     // the camera's own rate: every frame
        {10, 10, 5, 15, series(1, 1, 14)},       // less than the seconds so far: what there is
    };
    for (const Case& c : cases) {
        RingCamera camera(c.cameraRate);
        camera.ring.keep(c.seconds, c.keptRate);
        camera.deliver(c.delivered);
        EXPECT_EQ(numbersOf(camera.ring.take()), c.expected)
            << c.cameraRate << " F/s kept at " << c.keptRate << " for " << c.seconds << " s";
        EXPECT_EQ(camera.ring.size(), 0u) << "taken out";
    }
}

TEST(PreRollRing, HoldsNoMoreThanItsSecondsAndNothingWhenOff)
{
    RingCamera camera(30);
    camera.deliver(100);
    EXPECT_EQ(camera.ring.size(), 0u) << "nothing asked for";
    camera.ring.keep(2, 10);
    camera.deliver(300);
    EXPECT_LE(camera.ring.size(), 22u);
    camera.ring.keep(0, 10);
    EXPECT_EQ(camera.ring.size(), 0u);
    camera.deliver(100);
    EXPECT_EQ(camera.ring.size(), 0u);
    EXPECT_TRUE(camera.ring.take().empty());
}

TEST(PreRollRing, LargeFramesAreKeptAtALowerRateWithinTheBytesASecond)
{
    RingCamera camera(30);
    camera.ring.keep(2, 30);
    constexpr FrameSize kVga{640, 480};  // 0.9 MB a frame: 27 MB a second at 30 F/s
    camera.deliver(200, kVga);
    const std::size_t frameBytes = bitmapFrame(Frame24(kVga.width, kVga.height))->deliveredBytes();
    EXPECT_LE(camera.ring.size() * frameBytes, 2 * PreRollRing::kBytesPerSecond + 2 * frameBytes);
    const std::vector<NumberedFrame> taken = camera.ring.take();
    ASSERT_EQ(taken.size(), 60u) << "two seconds at the recording's rate, frames repeated";
    EXPECT_GE(taken.front().number, 200u - 64);
    EXPECT_LE(taken.front().number, 200u - 60);
    EXPECT_GE(taken.back().number, 200u - 4) << "a kept frame of the last tick before the newest";
    EXPECT_LT(taken.back().number, 200u);
}

TEST(PreRollRing, ANewFrameSizeStartsAfresh)
{
    RingCamera camera(10);
    camera.ring.keep(5, 10);
    camera.deliver(30, {16, 8});
    camera.deliver(6, {32, 24});
    const std::vector<NumberedFrame> taken = camera.ring.take();
    EXPECT_EQ(numbersOf(taken), series(31, 1, 5));
    for (const NumberedFrame& frame : taken)
        EXPECT_EQ(frame.frame->size(), (FrameSize{32, 24}));
}

TEST(PreRollRing, KeepsTheDeliveredPixelsSharedNotCopied)
{
    PreRollRing ring;
    ring.keep(1, 10);
    const auto first = bitmapFrame(Frame24(16, 8));
    ring.offer(first, 1, PreRollRing::Time(0));
    ring.offer(bitmapFrame(Frame24(16, 8)), 2, PreRollRing::Time(100000));
    const std::vector<NumberedFrame> taken = ring.take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_NE(taken[0].frame, first) << "a frame of its own, without the bitmap the camera's may make";
    EXPECT_EQ(taken[0].frame->bitmap().bits().data(), first->bitmap().bits().data());
}

}  // namespace
}  // namespace varnok::test
