// What drawing a delivered camera frame for the 320 x 240 preview panel
// costs the window: Motion-JPEG frames as the ffmpeg program encodes a test
// picture, at 640 x 480 and 1280 x 720.
#include "capture/FfmpegInput.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnok;

// Encodes one test picture to a temporary file and reads it back through FfmpegInput; null if the
// command fails, the file does not open or no frame comes.
std::shared_ptr<const CameraFrame> decodedFrame(const benchmark::State& state)
{
    const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    // The process id keeps runs at the same time from overwriting each other's file.
    const std::string file = "/tmp/varnok-bench-" + std::to_string(getpid()) + "-" + size + ".avi";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + size +
                                ":rate=30 -frames:v 1 -c:v mjpeg -q:v 5 " + file;
    if (std::system(command.c_str()) != 0)
        return nullptr;
    // Stays false, so neither call below is asked to stop early.
    const std::atomic<bool> stop{false};
    auto input = FfmpegInput::open(file, FfmpegInput::Kind::File, stop);
    auto next = input ? input->next(stop) : std::nullopt;
    unlink(file.c_str());
    return next ? next->frame : nullptr;
}

void DrawForThePreviewPanel(benchmark::State& state)
{
    // Made once before the loop, so encoding and reading the file are not timed.
    const auto frame = decodedFrame(state);
    if (!frame) {
        state.SkipWithError("no frame");
        return;
    }
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    // Four bytes a pixel, rows unpadded: 4 * 320 = 1280 bytes a row, 307,200 in all.
    std::vector<std::uint8_t> pixels(4 * kWidth * kHeight);
    for (auto _ : state) {
        frame->drawScaled(pixels.data(), kWidth, kHeight, 4 * kWidth);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Width first, then height, as decodedFrame reads range(0) and range(1).
BENCHMARK(DrawForThePreviewPanel)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
