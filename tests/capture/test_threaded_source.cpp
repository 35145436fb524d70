#include "capture/ThreadedSource.h"

#include <gtest/gtest.h>

#include <thread>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// A stream that delivers `frames` frames, one every 10 ms, then ends as an
// unplugged camera does; or that cannot be opened at all (frames < 0).
class CountedCamera : public StreamOpener {
public:
    explicit CountedCamera(int frames) : frames_(frames) {}

    std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>&) override
    {
        if (frames_ < 0)
            return nullptr;
        return std::make_unique<Reader>(frames_, requested.value_or(FrameSize{8, 2}));
    }
    std::vector<OfferedSize> offeredSizes() override { return {{{8, 2}, 0}, {{16, 4}, 0}}; }

private:
    class Reader : public FrameReader {
    public:
        Reader(int frames, FrameSize size) : left_(frames), size_(size) {}
        FrameSize frameSize() const override { return size_; }
        double framesPerSecond() const override { return 100; }
        std::optional<Frame24> read(const std::atomic<bool>& stop) override
        {
            std::this_thread::sleep_for(10ms);
            if (stop || left_-- <= 0)
                return std::nullopt;
            return Frame24(size_.width, size_.height);
        }

    private:
        int left_;
        FrameSize size_;
    };
    int frames_;
};

constexpr SourceTimeouts kShort{200ms, 200ms};

TEST(ThreadedSource, OpensOnTheFirstFrameAndGrabsFreshOnes)
{
    ThreadedSource camera(std::make_unique<CountedCamera>(1000), kShort);
    ASSERT_TRUE(camera.open());
    EXPECT_EQ(camera.frameSize(), (FrameSize{8, 2}));
    EXPECT_NE(camera.newest().frame, nullptr);
    for (int grab = 0; grab < 3; ++grab)
        EXPECT_TRUE(camera.grabNext().has_value());
    EXPECT_FALSE(camera.lost());
}

TEST(ThreadedSource, ACameraThatCannotOpenOrNeverDeliversDoesNotConnect)
{
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ThreadedSource(std::make_unique<CountedCamera>(-1), kShort).open());
    EXPECT_FALSE(ThreadedSource(std::make_unique<CountedCamera>(0), kShort).open());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "a failed connect does not hang";
}

TEST(ThreadedSource, AnEndedStreamIsLostAndGrabsFailInTime)
{
    ThreadedSource camera(std::make_unique<CountedCamera>(2), kShort);
    ASSERT_TRUE(camera.open());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(camera.lost());
    EXPECT_TRUE(camera.grabNext().has_value()) << "the last frame not grabbed yet";
    EXPECT_FALSE(camera.grabNext().has_value());
    camera.close();
    EXPECT_FALSE(camera.lost()) << "a closed camera is not lost";
    EXPECT_TRUE(camera.open()) << "it can be connected again";
}

TEST(ThreadedSource, ANewFrameSizeIsInEffectWhenTheCallReturns)
{
    ThreadedSource camera(std::make_unique<CountedCamera>(1000), kShort);
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(camera.setFrameSize({16, 4}));
    EXPECT_EQ(camera.frameSize(), (FrameSize{16, 4}));
    EXPECT_EQ(camera.grabNext()->width(), 16);
}

}  // namespace
}  // namespace varnok::test
