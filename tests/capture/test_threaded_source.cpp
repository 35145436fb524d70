#include "capture/ThreadedSource.h"

#include <gtest/gtest.h>

#include <functional>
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
        std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
        {
            std::this_thread::sleep_for(10ms);
            if (stop || left_-- <= 0)
                return nullptr;
            return bitmapFrame(Frame24(size_.width, size_.height));
        }

    private:
        int left_;
        FrameSize size_;
    };
    int frames_;
};

constexpr SourceTimeouts kShort{200ms, 200ms, 300ms, 50ms, 400ms, 1000ms};

// Opens count up; while `stalled` the stream delivers nothing but stays
// open, and while `blocked` an open does not return (a fifo nobody writes).
class ControlledCamera : public StreamOpener {
public:
    struct Controls {
        std::atomic<int> opens{0};
        std::atomic<bool> stalled{false};
        std::atomic<bool> blocked{false};
        std::atomic<int> framesPerOpen{1000};
    };
    explicit ControlledCamera(std::shared_ptr<Controls> controls) : controls_(std::move(controls)) {}

    std::unique_ptr<FrameReader> open(std::optional<FrameSize>, const std::atomic<bool>&) override
    {
        ++controls_->opens;
        while (controls_->blocked)
            std::this_thread::sleep_for(5ms);  // deaf to stop, as a blocked open() is
        return std::make_unique<Reader>(controls_);
    }
    std::vector<OfferedSize> offeredSizes() override { return {}; }

private:
    class Reader : public FrameReader {
    public:
        explicit Reader(std::shared_ptr<Controls> controls) : controls_(std::move(controls)), left_(controls_->framesPerOpen) {}
        FrameSize frameSize() const override { return {4, 2}; }
        double framesPerSecond() const override { return 100; }
        std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
        {
            do
                std::this_thread::sleep_for(10ms);
            while (controls_->stalled && !stop);
            if (stop || left_-- <= 0)
                return nullptr;
            return bitmapFrame(Frame24(4, 2));
        }

    private:
        std::shared_ptr<Controls> controls_;
        int left_;
    };
    std::shared_ptr<Controls> controls_;
};

bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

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
    SourceTimeouts noReconnect = kShort;
    noReconnect.reconnectFirst = 10s;
    ThreadedSource camera(std::make_unique<CountedCamera>(2), noReconnect);
    ASSERT_TRUE(camera.open());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(camera.lost());
    EXPECT_TRUE(camera.grabNext().has_value()) << "the last frame not grabbed yet";
    EXPECT_FALSE(camera.grabNext().has_value());
    camera.close();
    EXPECT_FALSE(camera.lost()) << "a closed camera is not lost";
    EXPECT_TRUE(camera.open()) << "it can be connected again";
}

TEST(ThreadedSource, ALostCameraIsOpenedAgainAndItsFramesGoOnNumbered)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->framesPerOpen = 5;
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(becomes([&] { return camera.lost(); }, 1s));
    const std::uint64_t before = camera.newest().number;
    controls->framesPerOpen = 1000;
    ASSERT_TRUE(becomes([&] { return !camera.lost() && camera.newest().number > before; }, 2s));
    EXPECT_GE(controls->opens, 2);
    EXPECT_TRUE(camera.grabNext().has_value());
}

TEST(ThreadedSource, ReconnectsWaitLongerEachTimeUpToTheLongest)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->framesPerOpen = 3;
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    controls->framesPerOpen = 0;  // every reconnect opens, but nothing comes
    std::this_thread::sleep_for(1500ms);
    // 50, 100, 200, 400, 400, 400 ms ...: about 5 tries in 1.5 s, not 30.
    EXPECT_GE(controls->opens, 4);
    EXPECT_LE(controls->opens, 8);
    EXPECT_TRUE(camera.lost());
}

TEST(ThreadedSource, AStalledStreamCountsAsLostAndIsOpenedAgain)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    controls->stalled = true;
    EXPECT_FALSE(camera.grabNext().has_value() && camera.grabNext().has_value() && camera.grabNext().has_value())
        << "a stalled camera gives no fresh frames";
    ASSERT_TRUE(becomes([&] { return camera.lost(); }, 1s));
    controls->stalled = false;
    ASSERT_TRUE(becomes([&] { return !camera.lost(); }, 1s));
    EXPECT_EQ(controls->opens, 2);
}

TEST(ThreadedSource, AnOpenThatBlocksDoesNotHoldTheCaller)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->blocked = true;
    const auto started = std::chrono::steady_clock::now();
    {
        ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
        EXPECT_FALSE(camera.open());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s) << "the connect timeout, and no wait for the reader";
    controls->blocked = false;  // the reader left behind finishes on its own
    std::this_thread::sleep_for(50ms);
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
