// One measuring step without the grab: grey conversion, grid, smoothing,
// difference and its 24-bit copy, the means and the measures. The passes are
// also timed one by one, next to a plain read of the frame and the same step
// in OpenCV, and so are the zones to ignore and the light guard.
#include "OpenCvStep.h"
#include "capture/DemoScene.h"
#include "detect/LightChange.h"
#include "detect/MeasuringStep.h"
#include "detect/SmoothedGrey.h"
#include "image/FrameMemory.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace varnok;

struct Scene {
    explicit Scene(const benchmark::State& state)
        : size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}, demo(size, 3)
    {
        quiet = demo.render(0);
        // A frame with the figure in the picture.
        moving = demo.render(16 * DemoScene::kFramesPerSecond);
        reference = sampleReference(quiet, grid);
    }
    FrameSize size;
    DemoScene demo;
    Frame24 quiet;
    Frame24 moving;
    ColumnGrid grid;
    Reference reference;
};

void MeasuringStep(benchmark::State& state)
{
    Scene scene(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            measureFrame(scene.moving, scene.reference.picture, scene.reference.mean, scene.grid));
    }
}

// With a quarter of the picture ignored: the zones' blend is the only extra pass.
void MeasuringStepWithZones(benchmark::State& state)
{
    Scene scene(state);
    GreyPicture painted(scene.size.width, scene.size.height);
    for (int y = 0; y < painted.height() / 2; ++y)
        std::memset(painted.scanLine(y), 255, static_cast<std::size_t>(painted.width() / 2));
    const IgnoreMask ignored(painted, scene.size.width, scene.size.height);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            measureFrame(scene.moving, scene.reference.picture, scene.reference.mean, scene.grid, ignored));
    }
}

// What the light guard adds to a measurement seen as change; quiet ones cost
// nothing more.
void LightJudgement(benchmark::State& state)
{
    Scene scene(state);
    const Measurement m = measureFrame(scene.moving, scene.reference.picture, scene.reference.mean, scene.grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(isLightChange(scene.reference.picture, scene.reference.mean, m.current, {}, 12, 24));
}

void SmoothedGreyPass(benchmark::State& state)
{
    Scene scene(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeSmoothedGrey(scene.moving, scene.grid));
}

void MeanPass(benchmark::State& state)
{
    Scene scene(state);
    const GreyPicture current = MakeSmoothedGrey(scene.moving, scene.grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureMean(current));
}

// The difference, its 24-bit copy and its mean in one pass.
void DifferencePass(benchmark::State& state)
{
    Scene scene(state);
    const GreyPicture current = MakeSmoothedGrey(scene.moving, scene.grid);
    for (auto _ : state)
        benchmark::DoNotOptimize(differenceOf(current, scene.reference.picture));
}

// The same step in stock OpenCV, on the same frames, with the same
// allocator settings.
void OpenCvMeasuringStep(benchmark::State& state)
{
    Scene scene(state);
    bench::OpenCvStep step(scene.quiet);
    for (auto _ : state)
        benchmark::DoNotOptimize(step.measure(scene.moving));
}

// The memory floor: one plain read of the frame's bytes, which every step
// has to make at least.
void PlainReadOfTheFrame(benchmark::State& state)
{
    Scene scene(state);
    const auto& bytes = scene.moving.bits();
    const std::size_t words = bytes.size() / sizeof(std::uint64_t);
    for (auto _ : state) {
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < words; ++i) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes.data() + i * sizeof word, sizeof word);
            seen ^= word;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

#define FRAME_SIZES                                                                                                    \
    ->Args({320, 240})->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond)
BENCHMARK(PlainReadOfTheFrame) FRAME_SIZES;
BENCHMARK(MeasuringStep) FRAME_SIZES;
BENCHMARK(MeasuringStepWithZones) FRAME_SIZES;
BENCHMARK(LightJudgement) FRAME_SIZES;
BENCHMARK(OpenCvMeasuringStep) FRAME_SIZES;
BENCHMARK(SmoothedGreyPass) FRAME_SIZES;
BENCHMARK(MeanPass) FRAME_SIZES;
BENCHMARK(DifferencePass) FRAME_SIZES;

}  // namespace

// With the allocator set up as the program sets it up.
int main(int argc, char** argv)
{
    varnok::keepFrameMemoryInProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
