// Repairing an uncompressed clip that a crash left unfinished (100 frames of
// 640 x 480, 92 MB), next to reading the same file once from start to end.
// Both from the page cache; bytes processed are the file's size.
#include "record/AviRepair.h"
#include "record/AviWriter.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace varnok;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 100;

// A finished clip, then cut after its last frame: what a crash leaves of it.
struct CrashedClip {
    std::string path = "/tmp/varnok-bench-repair-" + std::to_string(getpid()) + ".avi";
    std::uint64_t cutAt = 0;

    CrashedClip()
    {
        AviVideoStream stream;
        stream.handler = 0x20424944;  // 'DIB '
        stream.format = {40, kWidth, kHeight, 1, 24, 0, kWidth * kHeight * 3, 0, 0, 0, 0};
        AviWriter writer(path, stream);
        const std::vector<std::uint8_t> frame(kWidth * kHeight * 3, 0x80);
        for (int n = 0; n < kFrames; ++n)
            writer.writeFrame(frame.data());
        writer.close();
        cutAt = std::filesystem::file_size(path) - (8 + 16 * kFrames) - (32 + 8 * kFrames);
        crash();
    }
    ~CrashedClip() { std::filesystem::remove(path); }
    // Back to the state a crash leaves: no indexes, sizes unknown.
    void crash() const
    {
        std::filesystem::resize_file(path, cutAt);
        const int fd = ::open(path.c_str(), O_WRONLY);
        const std::uint8_t zero[4] = {};
        (void)!::pwrite(fd, zero, 4, 4);
        ::close(fd);
    }
};

void RepairCrashedClip(benchmark::State& state)
{
    const CrashedClip clip;
    for (auto _ : state) {
        state.PauseTiming();
        clip.crash();
        state.ResumeTiming();
        const AviRepair result = repairAvi(clip.path);
        if (result.outcome != AviRepair::Outcome::Repaired || result.frames != kFrames)
            state.SkipWithError("the clip was not repaired");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(clip.cutAt));
}
BENCHMARK(RepairCrashedClip)->Unit(benchmark::kMillisecond);

void ReadWholeClip(benchmark::State& state)
{
    const CrashedClip clip;
    std::vector<char> block(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(clip.path.c_str(), O_RDONLY);
        while (::read(fd, block.data(), block.size()) > 0)
            ;
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(clip.cutAt));
}
BENCHMARK(ReadWholeClip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
