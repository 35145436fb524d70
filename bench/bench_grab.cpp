// One grab from a camera that has a new frame ready: the hand-over from the
// reader thread and the 24-bit bitmap the caller gets, shared with the slot.
#include "capture/ThreadedSource.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace varnok;

// Lets the reader deliver one frame per release, so that the benchmark
// decides when a new frame is ready.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    int permits = 0;

    void release()
    {
        {
            std::lock_guard lock(mutex);
            ++permits;
        }
        opened.notify_one();
    }
    bool take(const std::atomic<bool>& stop)
    {
        std::unique_lock lock(mutex);
        while (permits == 0) {
            if (stop)
                return false;
            opened.wait_for(lock, std::chrono::milliseconds(10));
        }
        --permits;
        return true;
    }
};

class GatedReader : public FrameReader {
public:
    GatedReader(Gate& gate, FrameSize size) : gate_(gate), frame_(size.width, size.height) {}
    FrameSize frameSize() const override { return {frame_.width(), frame_.height()}; }
    double framesPerSecond() const override { return 30; }
    std::shared_ptr<const CameraFrame> read(const std::atomic<bool>& stop) override
    {
        if (!gate_.take(stop))
            return nullptr;
        return bitmapFrame(frame_);
    }

private:
    Gate& gate_;
    Frame24 frame_;
};

class GatedCamera : public StreamOpener {
public:
    GatedCamera(Gate& gate, FrameSize size) : gate_(gate), size_(size) {}
    std::unique_ptr<FrameReader> open(std::optional<FrameSize>, const std::atomic<bool>&) override
    {
        return std::make_unique<GatedReader>(gate_, size_);
    }
    std::vector<OfferedSize> offeredSizes() override { return {{size_, 0}}; }
    std::string shownName() const override { return "gated camera"; }

private:
    Gate& gate_;
    FrameSize size_;
};

void GrabReadyFrame(benchmark::State& state)
{
    const FrameSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    Gate gate;
    gate.release();  // the first frame, for open()
    ThreadedSource camera(std::make_unique<GatedCamera>(gate, size));
    if (!camera.open()) {
        state.SkipWithError("camera did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto previous = camera.newest().number;
        gate.release();
        while (camera.newest().number == previous)
            std::this_thread::yield();
        state.ResumeTiming();
        auto frame = camera.grab();
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Frame24::strideFor(size.width)) *
                            size.height);
}
BENCHMARK(GrabReadyFrame)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
