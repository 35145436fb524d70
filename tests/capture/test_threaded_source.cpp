#include "capture/RateMeter.h"
#include "capture/ThreadedSource.h"
#include "support/Eventually.h"
#include "support/FreshFrame.h"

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
            return failed("counted camera: no such camera");
        return std::make_unique<Reader>(frames_, requested.value_or(FrameSize{8, 2}));
    }
    std::vector<OfferedSize> offeredSizes() override { return {{{8, 2}, 0}, {{16, 4}, 0}}; }
    std::string shownName() const override { return "counted camera"; }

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

// Short enough for quick tests, long enough that a loaded machine's late
// reader is not taken for a silent or a stalled camera.
constexpr SourceTimeouts kShort{1s, 1s, 50ms, 400ms};

// Opens count up; while `stalled` the stream delivers nothing but stays
// open; while `blocked` an open or a read does not return (a fifo nobody
// writes, a device stuck in the driver), deaf to stop. Until `rateAfter`
// frames came, the stream does not know its rate.
class ControlledCamera : public StreamOpener {
public:
    struct Controls {
        std::atomic<int> opens{0};
        std::atomic<bool> stalled{false};
        std::atomic<bool> blocked{false};
        std::atomic<bool> readBlocks{false};
        std::atomic<int> insideRead{0};
        std::atomic<int> framesPerOpen{1000};
        std::atomic<int> rateAfter{0};
    };
    explicit ControlledCamera(std::shared_ptr<Controls> controls) : controls_(std::move(controls)) {}

    std::unique_ptr<FrameReader> open(std::optional<FrameSize>, const std::atomic<bool>&) override
    {
        ++controls_->opens;
        while (controls_->blocked)
            std::this_thread::sleep_for(5ms);
        return std::make_unique<Reader>(controls_);
    }
    std::vector<OfferedSize> offeredSizes() override { return {}; }
    std::string shownName() const override { return "controlled camera"; }

private:
    class Reader : public FrameReader {
    public:
        explicit Reader(std::shared_ptr<Controls> controls) : controls_(std::move(controls)), left_(controls_->framesPerOpen) {}
        FrameSize frameSize() const override { return {4, 2}; }
        double framesPerSecond() const override { return read_ >= controls_->rateAfter ? 100 : 0; }
        std::string format() const override { return "RAW 4x2 " + std::to_string(static_cast<int>(framesPerSecond())); }
        std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
        {
            ++controls_->insideRead;
            while (controls_->readBlocks)
                std::this_thread::sleep_for(5ms);
            do
                std::this_thread::sleep_for(10ms);
            while (controls_->stalled && !stop);
            --controls_->insideRead;
            if (stop || left_-- <= 0)
                return nullptr;
            ++read_;
            return bitmapFrame(Frame24(4, 2));
        }

    private:
        std::shared_ptr<Controls> controls_;
        int left_;
        int read_ = 0;
    };
    std::shared_ptr<Controls> controls_;
};

bool becomes(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    for (auto waited = 0ms; waited < limit; waited += 10ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(ThreadedSource, OpensOnTheFirstFrameAndGrabsTheNewestAtOnce)
{
    ThreadedSource camera(std::make_unique<CountedCamera>(1000), kShort);
    ASSERT_TRUE(camera.open());
    EXPECT_EQ(camera.frameSize(), (FrameSize{8, 2}));
    EXPECT_NE(camera.newest().frame, nullptr);
    for (int grab = 0; grab < 3; ++grab)
        EXPECT_TRUE(camera.grab().has_value()) << "the frame at hand, fresh or not";
    std::uint64_t number = camera.newest().number;
    EXPECT_TRUE(freshFrame(camera, number).has_value()) << "and new ones keep coming";
    EXPECT_FALSE(camera.lost());
}

TEST(ThreadedSource, ACameraThatCannotOpenOrNeverDeliversDoesNotConnectAndSaysWhy)
{
    ThreadedSource missing(std::make_unique<CountedCamera>(-1), kShort);
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.openError(), "counted camera: no such camera");
    ThreadedSource silent(std::make_unique<CountedCamera>(0), kShort);
    EXPECT_FALSE(silent.open());
}

TEST(ThreadedSource, AnEndedStreamIsLostAndGrabsNothing)
{
    SourceTimeouts noReconnect = kShort;
    noReconnect.reconnectFirst = 10s;
    ThreadedSource camera(std::make_unique<CountedCamera>(2), noReconnect);
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(becomes([&] { return camera.lost(); }));
    EXPECT_FALSE(camera.grab().has_value()) << "no frame of a lost camera";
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
    ASSERT_TRUE(becomes([&] { return camera.lost(); }));
    const std::uint64_t before = camera.newest().number;
    controls->framesPerOpen = 1000;
    ASSERT_TRUE(becomes([&] { return !camera.lost() && camera.newest().number > before; }));
    EXPECT_GE(controls->opens, 2);
    EXPECT_TRUE(camera.grab().has_value());
}

TEST(ThreadedSource, ReconnectsWaitLongerEachTimeUpToTheLongest)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->framesPerOpen = 3;
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    controls->framesPerOpen = 0;  // every reconnect opens, but nothing comes
    const auto from = std::chrono::steady_clock::now();
    const int opens = controls->opens;
    // 50, 100, 200, then 400 ms before the tries: eleven more take 3.5 s at
    // the least however fast the machine is, and come within a minute
    // however slow; waits that kept doubling would take 100 s.
    ASSERT_TRUE(eventually([&] { return controls->opens >= opens + 11; }));
    EXPECT_GE(std::chrono::steady_clock::now() - from, 3s) << "not one try after another";
    EXPECT_TRUE(eventually([&] { return camera.lost(); })) << "lost between the tries";
}

TEST(ThreadedSource, AStalledStreamCountsAsLostAndIsOpenedAgain)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    controls->stalled = true;
    ASSERT_TRUE(becomes([&] { return camera.lost(); }));
    controls->stalled = false;
    ASSERT_TRUE(becomes([&] { return !camera.lost(); }));
    EXPECT_EQ(controls->opens, 2);
}

TEST(ThreadedSource, AnOpenThatNeverAnswersIsGivenUpAndItsThreadEndsWhenItCan)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->blocked = true;
    {
        ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
        camera.startOpen(std::nullopt);
        EXPECT_EQ(camera.connectState(), ConnectState::Connecting) << "the caller is not held";
        ASSERT_TRUE(becomes([&] { return camera.connectState() != ConnectState::Connecting; }));
        EXPECT_EQ(camera.connectState(), ConnectState::Failed);
        EXPECT_EQ(camera.openError(), "controlled camera 沒有在 1 秒內回應");
    }
    EXPECT_FALSE(ThreadedSource::waitForCameraThreads(50ms)) << "still inside the device";
    controls->blocked = false;
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(10s)) << "no thread left behind";
}

TEST(ThreadedSource, CloseDoesNotWaitForAReaderStuckInTheDevice)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), kShort);
    ASSERT_TRUE(camera.open());
    const auto frame = camera.newest().frame;
    controls->readBlocks = true;
    ASSERT_TRUE(becomes([&] { return controls->insideRead > 0; }));
    camera.close();
    EXPECT_EQ(controls->insideRead, 1) << "closed while the reader is still stuck";
    EXPECT_EQ(frame->bitmap().width(), 4) << "a frame kept from it stays whole";
    controls->readBlocks = false;
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(10s));
}

TEST(ThreadedSource, ConnectsOnceTheStreamKnowsItsRate)
{
    auto controls = std::make_shared<ControlledCamera::Controls>();
    controls->rateAfter = 6;
    ThreadedSource camera(std::make_unique<ControlledCamera>(controls), SourceTimeouts{10s, 10s, 50ms, 400ms});
    ASSERT_TRUE(camera.open());
    EXPECT_GE(camera.newest().number, 6u) << "frames came while the rate was measured";
    EXPECT_EQ(camera.framesPerSecond(), 100);
    EXPECT_EQ(camera.streamFormat(), "RAW 4x2 100");
}

TEST(ThreadedSource, ANewFrameSizeIsInEffectWhenTheCallReturns)
{
    ThreadedSource camera(std::make_unique<CountedCamera>(1000), kShort);
    ASSERT_TRUE(camera.open());
    ASSERT_TRUE(camera.setFrameSize({16, 4}));
    EXPECT_EQ(camera.frameSize(), (FrameSize{16, 4}));
    EXPECT_EQ(camera.grab()->width(), 16);
}

TEST(RateMeter, KeepsTheStreamsPaceNotItsBufferedFramesNorItsJitter)
{
    struct Case {
        const char* name;
        int burst;       // frames arriving together first
        int firstMs;     // then the first of the paced ones after this
        int intervalMs;  // and one each after that
        int lateMs;      // every third of them this late, the next on time
        double expected;
    };
    for (const Case& c : {Case{"steady 10 F/s", 0, 100, 100, 0, 10}, Case{"4 buffered, then 10 F/s", 4, 100, 100, 0, 10},
                          Case{"7 buffered, then 15 F/s", 7, 67, 67, 0, 15},
                          Case{"25 F/s after a part of a period", 1, 20, 40, 0, 25},
                          Case{"15 F/s with jitter", 3, 67, 67, 30, 15}, Case{"one every 2 s", 0, 2000, 2000, 0, 0.5}}) {
        RateMeter meter;
        auto t = RateMeter::Clock::time_point{};
        for (int i = 0; i < c.burst; ++i)
            meter.arrived(t);
        t += std::chrono::milliseconds(c.firstMs);
        meter.arrived(t);
        for (int n = 1; meter.framesPerSecondOr(-1, t) == 0 && n < 1000; ++n)
            meter.arrived(t + std::chrono::milliseconds(n * c.intervalMs + (n % 3 == 0 ? c.lateMs : 0)));
        const auto measuredAt = t + std::chrono::milliseconds(1000 * c.intervalMs);
        EXPECT_NEAR(meter.framesPerSecondOr(-1, measuredAt), c.expected, 0.01) << c.name;
    }
}

TEST(RateMeter, AStreamWithoutAPaceKeepsTheFallback)
{
    RateMeter meter;
    const auto start = RateMeter::Clock::time_point{};
    for (int i = 0; i < 30; ++i)
        meter.arrived(start);
    EXPECT_EQ(meter.framesPerSecondOr(25, start + std::chrono::seconds(1)), 0) << "still measuring";
    EXPECT_EQ(meter.framesPerSecondOr(25, start + std::chrono::seconds(11)), 25);
}

}  // namespace
}  // namespace varnok::test
