// One snapshot as the monitor takes it (encode, then write a new file), next
// to the bare libjpeg-turbo encode of the same frame from memory to memory.
#include "capture/DemoScene.h"
#include "record/JpegWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <unistd.h>

namespace {

using namespace varnok;

// Both benchmarks take their picture from here, 16 seconds into the scene, so at equal arguments
// (width, then height) they encode the same pixels.
Frame24 sceneFrame(const benchmark::State& state)
{
    const DemoScene scene({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))}, 5);
    return scene.render(16 * DemoScene::kFramesPerSecond);
}

void Snapshot(benchmark::State& state)
{
    const Frame24 frame = sceneFrame(state);
    char folder[] = "/tmp/varnok-bench-XXXXXX";
    mkdtemp(folder);
    const std::string path = std::string(folder) + "/snapshot.jpg";
    for (auto _ : state) {
        writeNewFile(path, encodeJpeg(frame, 90));
        // The file is deleted off the clock, which leaves the name free for the next iteration to
        // create it anew.
        state.PauseTiming();
        std::remove(path.c_str());
        state.ResumeTiming();
    }
    rmdir(folder);
}

void BareLibjpegEncode(benchmark::State& state)
{
    const Frame24 frame = sceneFrame(state);
    for (auto _ : state) {
        jpeg_compress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_compress(&info);
        // A null buffer and a size of zero make jpeg_mem_dest allocate the memory, growing it as
        // needed. It belongs to the caller, hence the free at the end of each iteration.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(frame.width());
        info.image_height = static_cast<JDIMENSION>(frame.height());
        info.input_components = 3;
        info.in_color_space = JCS_EXT_BGR;
        // The defaults depend on the input colour space, so that is set first; they also reset the
        // quality, so that is set after.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        jpeg_start_compress(&info, TRUE);
        while (info.next_scanline < info.image_height) {
            // The library takes a pointer to non-const but only reads the row.
            // jpeg_write_scanlines advances next_scanline, which ends the loop.
            JSAMPROW row = const_cast<JSAMPROW>(frame.scanLine(static_cast<int>(info.next_scanline)));
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        benchmark::DoNotOptimize(size);
        std::free(buffer);
    }
}

BENCHMARK(Snapshot)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);
BENCHMARK(BareLibjpegEncode)->Args({320, 240})->Args({640, 480})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
