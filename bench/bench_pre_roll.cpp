// What keeping the seconds before a change costs while no recording runs:
// the CPU time of the pre-roll ring per second of camera time, in percent of
// one core, and the memory its frames hold, for a camera at 30 frames a
// second delivering 640 x 480 raw YUYV (copied into pooled buffers, as the
// V4L2 reader does) or 1280 x 720 Motion-JPEG (a test picture at quality 5),
// kept for a clip (10 frames a second) or a compressed recording (every
// frame), for 0, 2, 5 and 10 seconds. Every third frame is analysed as the
// measuring does, so that a bitmap the ring must not keep is made. Only the
// ring's calls are timed; the camera's own work is not. rss_MB is the whole
// process's resident memory after the run.
#include "capture/DecodedFrame.h"
#include "capture/JpegFrame.h"
#include "capture/PreRollRing.h"
#include "support/ResidentMemory.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace varnok;

constexpr double kCameraRate = 30;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A camera's frames as its reader makes them.
class CameraFrames {
public:
    virtual ~CameraFrames() = default;
    virtual std::shared_ptr<const CameraFrame> next() = 0;
    virtual std::size_t bytesPerFrame() const = 0;
};

// Raw YUYV copied out of a driver's buffer into a pool that hands its
// buffers back as the frames holding them go.
class YuyvFrames : public CameraFrames {
public:
    explicit YuyvFrames(FrameSize size)
        : size_(size),
          bytes_(static_cast<std::size_t>(av_image_get_buffer_size(AV_PIX_FMT_YUYV422, size.width, size.height, 1))),
          driver_(bytes_, 0x80),
          pool_(av_buffer_pool_init(bytes_, nullptr))
    {
    }
    ~YuyvFrames() override { av_buffer_pool_uninit(&pool_); }

    std::shared_ptr<const CameraFrame> next() override
    {
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUYV422;
        frame->width = size_.width;
        frame->height = size_.height;
        frame->buf[0] = av_buffer_pool_get(pool_);
        av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUYV422, size_.width,
                             size_.height, 1);
        std::copy(driver_.begin(), driver_.end(), frame->buf[0]->data);
        auto made = std::make_shared<const DecodedFrame>(frame);
        av_frame_free(&frame);
        return made;
    }
    std::size_t bytesPerFrame() const override { return bytes_; }

private:
    FrameSize size_;
    std::size_t bytes_;
    std::vector<std::uint8_t> driver_;
    AVBufferPool* pool_;
};

// Motion-JPEG: each frame a copy of the bytes the camera sent.
class JpegFrames : public CameraFrames {
public:
    JpegFrames(std::vector<std::uint8_t> jpeg, FrameSize size) : jpeg_(std::move(jpeg)), size_(size) {}

    std::shared_ptr<const CameraFrame> next() override
    {
        return std::make_shared<const JpegFrame>(jpeg_.data(), jpeg_.size(), size_);
    }
    std::size_t bytesPerFrame() const override { return jpeg_.size(); }

private:
    std::vector<std::uint8_t> jpeg_;
    FrameSize size_;
};

// The test picture as a camera's JPEG, made with the ffmpeg program.
std::vector<std::uint8_t> testPictureJpeg(FrameSize size)
{
    const std::string file = "/tmp/varnok-bench-pre-roll-" + std::to_string(getpid()) + ".jpg";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(size.width) + "x" +
                                std::to_string(size.height) + " -frames:v 1 -q:v 5 " + file;
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::remove(file.c_str());
    return bytes;
}

enum class Stream { Yuyv640x480, Mjpeg1280x720 };
enum class KeptFor { Clip, Compressed };

std::unique_ptr<CameraFrames> cameraOf(Stream stream)
{
    if (stream == Stream::Yuyv640x480)
        return std::make_unique<YuyvFrames>(FrameSize{640, 480});
    const FrameSize size{1280, 720};
    std::vector<std::uint8_t> jpeg = testPictureJpeg(size);
    if (jpeg.empty())
        return nullptr;
    return std::make_unique<JpegFrames>(std::move(jpeg), size);
}

// One iteration is one second of the camera; the ring is full before the
// first.
void PreRollRingOneSecond(benchmark::State& state, Stream stream, KeptFor kept)
{
    const auto seconds = static_cast<int>(state.range(0));
    std::unique_ptr<CameraFrames> camera = cameraOf(stream);
    if (!camera) {
        state.SkipWithError("ffmpeg could not make the test picture");
        return;
    }
    PreRollRing ring;
    ring.keep(seconds, kept == KeptFor::Clip ? 10 : kCameraRate);
    std::uint64_t number = 0;
    double ringCpu = 0;
    auto deliver = [&] {
        std::shared_ptr<const CameraFrame> frame = camera->next();
        if (number % 3 == 0)
            benchmark::DoNotOptimize(frame->bitmap());  // the measuring's grab
        ++number;
        const auto time = PreRollRing::Time(static_cast<std::int64_t>(static_cast<double>(number) * 1e6 / kCameraRate));
        const double start = threadCpuSeconds();
        ring.offer(frame, number, time);
        ringCpu += threadCpuSeconds() - start;
    };
    for (int frame = 0; frame < (seconds + 1) * kCameraRate; ++frame)
        deliver();
    ringCpu = 0;
    for (auto _ : state)
        for (int frame = 0; frame < kCameraRate; ++frame)
            deliver();
    state.counters["cpu_pct_of_core"] = 100 * ringCpu / static_cast<double>(state.iterations());
    state.counters["ring_MB"] = static_cast<double>(ring.size() * camera->bytesPerFrame()) / (1024 * 1024);
    state.counters["rss_MB"] = test::residentMiB();
}

void seconds(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("S")->Arg(0)->Arg(2)->Arg(5)->Arg(10)->Iterations(10)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(PreRollRingOneSecond, yuyv_640x480_clip, Stream::Yuyv640x480, KeptFor::Clip)->Apply(seconds);
BENCHMARK_CAPTURE(PreRollRingOneSecond, yuyv_640x480_compressed, Stream::Yuyv640x480, KeptFor::Compressed)
    ->Apply(seconds);
BENCHMARK_CAPTURE(PreRollRingOneSecond, mjpeg_1280x720_clip, Stream::Mjpeg1280x720, KeptFor::Clip)->Apply(seconds);
BENCHMARK_CAPTURE(PreRollRingOneSecond, mjpeg_1280x720_compressed, Stream::Mjpeg1280x720, KeptFor::Compressed)
    ->Apply(seconds);

}  // namespace

BENCHMARK_MAIN();
