// Recording speed: appending 640 x 480 frames to an uncompressed clip next to
// a plain sequential write of the same bytes, and what a compressed recording
// of the demo camera costs.
#include "capture/DemoCamera.h"
#include "capture/DemoScene.h"
#include "capture/ThreadedSource.h"
#include "record/AviWriter.h"
#include "record/CompressedRecorder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <ctime>
#include <string>
#include <thread>

namespace {

using namespace varnok;

constexpr int kFramesPerClip = 100;

// mkdtemp replaces the X's in path itself, so file() gives usable names once the constructor has
// run. rmdir removes only an empty folder, so each benchmark deletes its file before its folder
// goes out of scope.
struct ScratchFolder {
    ScratchFolder() { mkdtemp(path); }
    ~ScratchFolder() { rmdir(path); }
    std::string file(const char* name) const { return std::string(path) + "/" + name; }
    char path[32] = "/var/tmp/varnok-bench-XXXXXX";  // on disk, not in memory
};

std::vector<std::uint8_t> vgaFrame()
{
    const Frame24 frame = DemoScene({640, 480}, 9).render(0);
    return {frame.bits().begin(), frame.bits().end()};
}

void ClipAppend640x480(benchmark::State& state)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> frame = vgaFrame();
    AviVideoStream stream;
    stream.handler = 0x20424944;  // 'DIB '
    // An uncompressed 24-bit picture: 640 * 480 * 3 = 921,600 bytes. A row is 1,920 bytes, a
    // multiple of four, so it needs no padding.
    stream.format = {40, 640, 480, 1, 24, 0, 640 * 480 * 3, 0, 0, 0, 0};
    const std::string path = folder.file("clip.avi");
    for (auto _ : state) {
        // Opening and closing the clip are inside the timed loop, so their cost is spread over the
        // 100 frames.
        AviWriter clip(path, stream);
        for (int n = 0; n < kFramesPerClip; ++n)
            clip.writeFrame(frame.data());
        clip.close();
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kFramesPerClip);
    // Counts the pixels only, 92,160,000 bytes an iteration, and not what the container adds, so
    // that the rate compares directly with the plain write's.
    state.SetBytesProcessed(state.iterations() * kFramesPerClip * static_cast<std::int64_t>(frame.size()));
}

void PlainWriteSameBytes(benchmark::State& state)
{
    ScratchFolder folder;
    const std::vector<std::uint8_t> frame = vgaFrame();
    const std::string path = folder.file("plain.bin");
    for (auto _ : state) {
        // O_TRUNC empties the file left by the iteration before, so each one writes from nothing.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int n = 0; n < kFramesPerClip; ++n)
            benchmark::DoNotOptimize(::write(fd, frame.data(), frame.size()));
        ::close(fd);
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * kFramesPerClip);
    state.SetBytesProcessed(state.iterations() * kFramesPerClip * static_cast<std::int64_t>(frame.size()));
}

double processCpuSeconds()
{
    // This clock adds up all threads of the process, so work on other threads counts, while time
    // spent sleeping does not.
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Iteration time is the process's CPU time over 3 s of recording (the demo
// camera's own thread included); counters give the file's bytes a second and
// frames dropped and repeated. Arguments: codec (0 MPEG-4 Part 2, 1 H.264,
// 2 Motion JPEG) and quality.
void CompressedRecordingOfTheDemo(benchmark::State& state)
{
    const Compression compression{static_cast<VideoCodec>(state.range(0)), static_cast<int>(state.range(1))};
    ScratchFolder folder;
    // Declared before the loop's recorder, which reads from it, so that the recorder is destroyed
    // first.
    ThreadedSource camera(std::make_unique<DemoCamera>());
    if (!camera.open()) {
        state.SkipWithError("the demo camera did not open");
        return;
    }
    const std::string path = folder.file("recording.avi");
    RecorderStats total;
    double bytes = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        CompressedRecorder recorder(path, camera, compression);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // Stopping comes before the clock and the file size are read, so that the work of ending
        // the recording is in both.
        recorder.stop();
        // CPU seconds for each second recorded: 0.6 s spent over the 3 s is reported as 200 ms.
        state.SetIterationTime((processCpuSeconds() - before) / 3.0);
        bytes += static_cast<double>(std::filesystem::file_size(path));
        const RecorderStats stats = recorder.stats();
        total.encoded += stats.encoded;
        total.dropped += stats.dropped;
        total.repeated += stats.repeated;
        std::remove(path.c_str());
    }
    // With two iterations the divisor is 6 s, so 180 encoded frames give 30. The dropped and
    // repeated counters below stay totals over the iterations.
    state.counters["frames_per_s"] = static_cast<double>(total.encoded) / (3.0 * static_cast<double>(state.iterations()));
    state.counters["bytes_per_s"] = bytes / (3.0 * static_cast<double>(state.iterations()));
    state.counters["dropped"] = static_cast<double>(total.dropped);
    state.counters["repeated"] = static_cast<double>(total.repeated);
}

BENCHMARK(ClipAppend640x480)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWriteSameBytes)->UseRealTime()->Unit(benchmark::kMillisecond);
// Nine runs, each codec at each quality. The iteration count is fixed because the reported time is
// CPU time, which can be far less than the 3 s an iteration lasts; left to itself the library
// would repeat until enough of it had added up.
BENCHMARK(CompressedRecordingOfTheDemo)
    ->ArgsProduct({{0, 1, 2}, {1, 75, 100}})
    ->ArgNames({"codec", "quality"})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
