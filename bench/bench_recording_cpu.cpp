// What a compressed recording costs the processor for each second of video,
// by the kind of camera: a raw YUYV camera and a Motion-JPEG camera into
// MPEG-4, and a Motion-JPEG camera into Motion JPEG, whose frames go in as
// they came. Beside it the ffmpeg program encoding the same frames with the
// same codec and quality (single-threaded, as the recorder's encoder is), for
// its process's CPU time, start-up included, over the video's length.
//
// The recorder is paced by the wall clock: it records a camera that
// publishes pre-made frames at 30 F/s, computed when looked at, so that
// nothing but the recorder spends CPU time while it runs. Counters:
// cpu_per_second and ffmpeg_cpu_per_second in % of one core, vs_ffmpeg
// their ratio, passed the share of frames written as the camera sent them.
// And what decoding a camera's JPEG picture to planes costs by either
// decoder at hand.
#include "capture/DecodedFrame.h"
#include "capture/DemoScene.h"
#include "capture/JpegFrame.h"
#include "record/CompressedRecorder.h"
#include "record/JpegDecoder.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <jpeglib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace varnok;
using Clock = std::chrono::steady_clock;
using Frames = std::vector<std::shared_ptr<const CameraFrame>>;

constexpr int kRate = 30;
constexpr int kDistinctFrames = kRate;  // a second of the demo scene, cycled
constexpr int kRecordedSeconds = 5;
constexpr int kFfmpegSeconds = 20;      // frames for the ffmpeg program, so that its start-up counts little
constexpr int kCameraJpegQuality = 90;  // a camera's usual, finer than the recordings' default
constexpr int kQuality = 75;            // the recordings' default
// A Motion-JPEG recording's quality about as fine as the camera's: it keeps
// the camera's frames as they came.
constexpr int kCamerasQuality = 90;

struct ScratchFolder {
    ScratchFolder() { mkdtemp(path); }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    std::string file(const char* name) const { return std::string(path) + "/" + name; }
    char path[32] = "/var/tmp/varnok-bench-XXXXXX";  // on disk, not in memory
};

// A picture of the demo scene as a YUYV camera delivers it.
std::shared_ptr<const CameraFrame> yuyvFrame(const Frame24& scene)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUYV422;
    picture->width = scene.width();
    picture->height = scene.height();
    av_frame_get_buffer(picture, 0);
    SwsContext* scaler = sws_getContext(scene.width(), scene.height(), AV_PIX_FMT_BGR24, scene.width(), scene.height(),
                                        AV_PIX_FMT_YUYV422, SWS_POINT, nullptr, nullptr, nullptr);
    const std::uint8_t* rows[1] = {scene.scanLine(0)};
    const int stride[1] = {-scene.stride()};
    sws_scale(scaler, rows, stride, 0, scene.height(), picture->data, picture->linesize);
    sws_freeContext(scaler);
    auto frame = std::make_shared<const DecodedFrame>(picture);
    av_frame_free(&picture);
    return frame;
}

// The scene as a Motion-JPEG camera sends it: baseline 4:2:2.
std::vector<std::uint8_t> cameraJpeg(const Frame24& scene)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = static_cast<JDIMENSION>(scene.width());
    info.image_height = static_cast<JDIMENSION>(scene.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    info.comp_info[0].v_samp_factor = 1;
    jpeg_set_quality(&info, kCameraJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(scene.scanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> jpeg(bytes, bytes + size);
    std::free(bytes);
    return jpeg;
}

// A camera that has published frame n by n / 30 s, each of the pre-made
// frames in turn.
class PacedFeed : public FrameFeed {
public:
    PacedFeed(const Frames& frames, FrameSize size) : frames_(frames), size_(size) {}
    FrameSize frameSize() const override { return size_; }
    double framesPerSecond() const override { return kRate; }
    NumberedFrame newest() const override
    {
        const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
        const auto number = static_cast<std::uint64_t>(seconds * kRate);
        return {frames_[number % frames_.size()], number + 1};
    }

private:
    const Frames& frames_;
    FrameSize size_;
    Clock::time_point start_ = Clock::now();
};

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

enum class Camera { Yuyv, Jpeg };

struct Case {
    const char* name;
    Camera camera;
    FrameSize size;
    Compression compression;
    // The ffmpeg program's input and output options for the same encode.
    const char* ffmpegInput;
    const char* ffmpegOutput;
};

// The quantiser scale the recorder's encoder uses at a quality.
std::string ffmpegScale(int quality)
{
    return std::to_string(2 + (100 - quality) * 29 / 99);
}

const Case kCases[] = {
    {"YUYV 640x480 to MPEG-4", Camera::Yuyv, {640, 480}, {VideoCodec::Mpeg4Part2, kQuality},
     "-f rawvideo -pix_fmt yuyv422 -s 640x480", "-c:v mpeg4 -g 30"},
    {"Motion-JPEG 1280x720 to MPEG-4", Camera::Jpeg, {1280, 720}, {VideoCodec::Mpeg4Part2, kQuality}, "-f mjpeg",
     "-c:v mpeg4 -g 30"},
    {"Motion-JPEG 1280x720 to Motion JPEG", Camera::Jpeg, {1280, 720}, {VideoCodec::MotionJpeg, kCamerasQuality},
     "-f mjpeg", "-c:v mjpeg -pix_fmt yuvj420p"},
};

// The frames of a case, and the same frames in a file for the ffmpeg program.
Frames makeFrames(const Case& c, const std::string& ffmpegInput)
{
    const DemoScene scene(c.size, 9);
    Frames frames;
    std::ofstream input(ffmpegInput, std::ios::binary);
    for (int n = 0; n < kDistinctFrames; ++n) {
        const Frame24 picture = scene.render(DemoScene::kCrossingStartSeconds * kRate + n);  // someone walks by
        if (c.camera == Camera::Yuyv) {
            frames.push_back(yuyvFrame(picture));
        } else {
            const std::vector<std::uint8_t> jpeg = cameraJpeg(picture);
            frames.push_back(std::make_shared<const JpegFrame>(jpeg.data(), jpeg.size(), c.size));
        }
    }
    for (int n = 0; n < kFfmpegSeconds * kRate; ++n) {
        const CameraFrame& frame = *frames[static_cast<std::size_t>(n % kDistinctFrames)];
        if (const AVFrame* raw = frame.rawPicture())
            for (int y = 0; y < c.size.height; ++y)
                input.write(reinterpret_cast<const char*>(raw->data[0] + y * raw->linesize[0]), 2 * c.size.width);
        else
            input.write(reinterpret_cast<const char*>(frame.jpegData().data()),
                        static_cast<std::streamsize>(frame.jpegData().size()));
    }
    return frames;
}

// The ffmpeg program's CPU time for a second of the video.
double ffmpegCpuPerSecond(const Case& c, const std::string& input, const std::string& output)
{
    const std::string command = std::string("ffmpeg -v error -y -threads 1 ") + c.ffmpegInput + " -framerate 30 -i " +
                                input + " -threads 1 " + c.ffmpegOutput + " -q:v " +
                                ffmpegScale(c.compression.quality) + " " + output;
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0)
        return -1;
    return (cpuSeconds(RUSAGE_CHILDREN) - before) / kFfmpegSeconds;
}

// The recorder's CPU time for a second of video, its process's over the
// whole recording (the camera's is nil).
double recorderCpuPerSecond(const Case& c, const Frames& frames, const std::string& path, RecorderStats& stats)
{
    const PacedFeed camera(frames, c.size);
    const double before = cpuSeconds(RUSAGE_SELF);
    const auto started = Clock::now();
    CompressedRecorder recorder(path, camera, c.compression);
    std::this_thread::sleep_for(std::chrono::seconds(kRecordedSeconds));
    recorder.stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    stats = recorder.stats();
    return (cpuSeconds(RUSAGE_SELF) - before) / seconds;
}

// Each iteration measures both, one after the other; the least of each
// counts, as the least disturbed by whatever else the machine runs.
void RecordingCpu(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    ScratchFolder folder;
    const std::string input = folder.file("camera.input");
    const Frames frames = makeFrames(c, input);
    double ours = 1e9;
    double ffmpeg = 1e9;
    RecorderStats stats;
    for (auto _ : state) {
        const double recorder = recorderCpuPerSecond(c, frames, folder.file("recording.avi"), stats);
        const double program = ffmpegCpuPerSecond(c, input, folder.file("ffmpeg.avi"));
        if (program <= 0) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        ours = std::min(ours, recorder);
        ffmpeg = std::min(ffmpeg, program);
        state.SetIterationTime(recorder);
    }
    state.counters["cpu_per_second"] = 100 * ours;
    state.counters["ffmpeg_cpu_per_second"] = 100 * ffmpeg;
    state.counters["vs_ffmpeg"] = ours / ffmpeg;
    state.counters["passed"] = stats.encoded ? static_cast<double>(stats.passed) / static_cast<double>(stats.encoded) : 0;
    state.counters["dropped"] = static_cast<double>(stats.dropped);
}

// A camera's 1280 x 720 JPEG picture decoded to its planes for an encoder
// that takes them: by FFmpeg's Motion-JPEG decoder (0), or by libjpeg-turbo's
// raw output as the recorder does (1).
void JpegToPlanes(benchmark::State& state)
{
    const std::vector<std::uint8_t> jpeg = cameraJpeg(DemoScene({1280, 720}, 9).render(0));
    if (state.range(0) == 1) {
        JpegDecoder decoder;
        for (auto _ : state)
            benchmark::DoNotOptimize(decoder.decode(jpeg));
        return;
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* picture = av_frame_alloc();
    for (auto _ : state) {
        packet->data = const_cast<std::uint8_t*>(jpeg.data());
        packet->size = static_cast<int>(jpeg.size());
        avcodec_send_packet(context, packet);
        benchmark::DoNotOptimize(avcodec_receive_frame(context, picture));
    }
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&context);
}

BENCHMARK(JpegToPlanes)->DenseRange(0, 1)->ArgName("libjpeg")->Unit(benchmark::kMillisecond);
BENCHMARK(RecordingCpu)
    ->DenseRange(0, 2)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
