#include "record/CompressedRecorder.h"

#include "record/AviRepair.h"
#include "record/FfmpegError.h"
#include "record/FileWriteError.h"
#include "record/FreeSpace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace varnok {
namespace {

// The most frames taken ahead of a slow encoder, in seconds of the camera.
constexpr std::int64_t kMostWaitingSeconds = 2;

const AVCodec* findEncoder(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264"))
            return x264;
        return avcodec_find_encoder(AV_CODEC_ID_H264);
    case VideoCodec::MotionJpeg:
        return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    case VideoCodec::Mpeg4Part2:
        break;
    }
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// Quality 1 to 100 as the encoder's own scale: a quantiser for MPEG-4 and
// Motion JPEG (31 worst, 2 best), a constant rate factor for H.264.
void applyQuality(AVCodecContext* context, const Compression& compression)
{
    const int quality = std::clamp(compression.quality, 1, 100);
    if (compression.codec == VideoCodec::H264) {
        av_opt_set(context->priv_data, "preset", "veryfast", 0);
        av_opt_set_double(context->priv_data, "crf", 51.0 - quality * 33.0 / 100.0, 0);
        return;
    }
    context->flags |= AV_CODEC_FLAG_QSCALE;
    context->global_quality = FF_QP2LAMBDA * (2 + (100 - quality) * 29 / 99);
}

}  // namespace

struct CompressedRecorder::Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    FrameSize scaledFrom{};
    bool headerWritten = false;
    bool keyed = false;  // the first picture went to the encoder

    ~Encoder()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&codec);
        if (format && format->pb)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    // Sends a picture (or, with null, the end) and writes what comes out.
    void encode(AVFrame* frame)
    {
        int result = avcodec_send_frame(codec, frame);
        while (result >= 0) {
            result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            if (result < 0)
                break;
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            result = av_interleaved_write_frame(format, packet);
        }
        throw FileWriteError("錄影寫入失敗：" + ffmpegError(result));
    }

    // The converter from the camera's bitmaps, made anew only when their size
    // changes. The output's range is set before it is set up, so that the
    // converter chosen honours it.
    bool scaleFrom(FrameSize size)
    {
        if (scaler && size == scaledFrom)
            return true;
        sws_freeContext(scaler);
        scaler = sws_alloc_context();
        scaledFrom = size;
        const std::pair<const char*, std::int64_t> options[] = {
            {"srcw", size.width},          {"srch", size.height},
            {"src_format", AV_PIX_FMT_BGR24}, {"dstw", codec->width},
            {"dsth", codec->height},       {"dst_format", codec->pix_fmt},
            {"sws_flags", SWS_BILINEAR},   {"dst_range", codec->color_range == AVCOL_RANGE_JPEG ? 1 : 0}};
        for (const auto& [name, value] : options)
            av_opt_set_int(scaler, name, value, 0);
        if (scaler && sws_init_context(scaler, nullptr, nullptr) >= 0)
            return true;
        sws_freeContext(scaler);
        scaler = nullptr;
        return false;
    }

    void encodeFrame(const Frame24& frame, std::int64_t pts)
    {
        if (!scaleFrom({frame.width(), frame.height()}) || av_frame_make_writable(picture) < 0)
            throw FileWriteError("錄影轉換失敗");
        // The bitmap's rows are bottom-up: start at the top row, step backwards.
        const std::uint8_t* source[1] = {frame.scanLine(0)};
        const int stride[1] = {-frame.stride()};
        sws_scale(scaler, source, stride, 0, frame.height(), picture->data, picture->linesize);
        picture->pts = pts;
        // The file's first picture is a key frame whatever the encoder would
        // choose: a player starts there.
        picture->pict_type = keyed ? AV_PICTURE_TYPE_NONE : AV_PICTURE_TYPE_I;
        keyed = true;
        // A fixed quantiser is taken from each frame, not from the context.
        picture->quality = codec->global_quality;
        encode(picture);
    }
};

CompressedRecorder::CompressedRecorder(const std::string& path, const FrameFeed& camera,
                                       const Compression& compression, std::uint64_t diskReserve,
                                       std::vector<NumberedFrame> preRoll)
    : path_(path),
      folder_(std::filesystem::path(path).parent_path().string()),
      diskReserve_(diskReserve),
      camera_(camera),
      encoder_(std::make_unique<Encoder>()),
      preRoll_(std::move(preRoll))
{
    Encoder& e = *encoder_;
    auto fail = [&](const std::string& why) {
        if (e.format && e.format->pb) {
            avio_closep(&e.format->pb);  // an empty file is no recording
            std::remove(path.c_str());
        }
        return FileWriteError("無法建立錄影檔 " + path + "：" + why);
    };
    if (avformat_alloc_output_context2(&e.format, nullptr, "avi", path.c_str()) < 0 || !e.format)
        throw fail("AVI");
    const AVCodec* codec = findEncoder(compression.codec);
    if (!codec)
        throw fail("no encoder");
    const FrameSize size = camera.frameSize();
    const double fps = framesPerSecondOf(camera);
    const AVRational rate = av_d2q(fps, 1001000);
    e.codec = avcodec_alloc_context3(codec);
    e.codec->width = size.width & ~1;  // 4:2:0 pictures have even sizes
    e.codec->height = size.height & ~1;
    e.codec->time_base = av_inv_q(rate);
    e.codec->framerate = rate;
    e.codec->gop_size = static_cast<int>(std::ceil(fps));  // a key frame a second
    // Motion JPEG is full range, said as such rather than through the old
    // full-range format, which swscale warns of at every frame.
    e.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    if (compression.codec == VideoCodec::MotionJpeg)
        e.codec->color_range = AVCOL_RANGE_JPEG;
    e.codec->thread_count = 1;
    applyQuality(e.codec, compression);
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int result = avcodec_open2(e.codec, codec, nullptr);
    if (result < 0)
        throw fail(ffmpegError(result));
    e.stream = avformat_new_stream(e.format, nullptr);
    avcodec_parameters_from_context(e.stream->codecpar, e.codec);
    e.stream->time_base = e.codec->time_base;
    e.picture = av_frame_alloc();
    e.packet = av_packet_alloc();
    e.picture->format = e.codec->pix_fmt;
    e.picture->color_range = e.codec->color_range;
    e.picture->width = e.codec->width;
    e.picture->height = e.codec->height;
    if (av_frame_get_buffer(e.picture, 0) < 0)
        throw fail("memory");
    result = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
        throw fail(ffmpegError(result));
    // Every packet goes to the disk at once: a crash or a pulled plug
    // leaves a file that plays up to its last frame.
    e.format->flush_packets = 1;
    result = avformat_write_header(e.format, nullptr);
    if (result < 0)
        throw fail(ffmpegError(result));
    avio_flush(e.format->pb);
    if (e.format->pb->error < 0)
        throw fail(ffmpegError(e.format->pb->error));
    e.headerWritten = true;
    lock_.emplace(path);
    thread_ = std::thread([this] { run(); });
}

CompressedRecorder::~CompressedRecorder()
{
    stop();
}

// A frame taken for the file, waiting for the encoder, and its tick.
struct CompressedRecorder::Waiting {
    std::shared_ptr<const CameraFrame> frame;
    std::int64_t pts = 0;
};

// Frames are taken at their ticks whatever the encoder is busy with, and
// encoded between the ticks: so the pre-roll, encoded first, does not make
// the recording miss the moments after its start.
void CompressedRecorder::run()
{
    using Clock = std::chrono::steady_clock;
    const double fps = av_q2d(encoder_->codec->framerate);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    const auto start = Clock::now();
    const auto checkEvery = std::max<std::int64_t>(1, std::llround(fps));  // about once a second
    std::deque<Waiting> waiting;
    for (NumberedFrame& frame : preRoll_)
        waiting.push_back({std::move(frame.frame), static_cast<std::int64_t>(waiting.size())});
    if (!preRoll_.empty())
        last_ = {waiting.back().frame, preRoll_.back().number};
    const auto firstLive = static_cast<std::int64_t>(waiting.size());
    // An encoder slower than the camera for long leaves ticks empty rather
    // than frames piling up.
    const auto mostWaiting = static_cast<std::size_t>(firstLive + kMostWaitingSeconds * checkEvery);
    std::vector<NumberedFrame>().swap(preRoll_);
    std::int64_t tick = 0;
    bool stopped = false;
    try {
        for (std::int64_t nextCheck = 0;;) {
            const auto due = start + tick * period;
            {
                std::unique_lock lock(mutex_);
                stopped = waiting.empty() ? wake_.wait_until(lock, due, [this] { return stopping_; }) : stopping_;
            }
            if (stopped)
                break;
            if (Clock::now() < due) {
                encodeOldest(waiting);
                continue;
            }
            if (tick >= nextCheck) {
                if (!keepsGoing())
                    break;
                nextCheck = tick + checkEvery;
            }
            if (waiting.size() < mostWaiting)
                takeTick(firstLive + tick, waiting);
            // Behind the clock: go on at the present tick; the muxer keeps
            // the missing ticks as empty frames, so time stays true.
            tick = std::max(tick + 1, static_cast<std::int64_t>((Clock::now() - start) / period));
        }
        while (stopped && !waiting.empty())
            encodeOldest(waiting);
    } catch (const FileWriteError& error) {
        std::lock_guard lock(statsMutex_);
        end_.error = error.what();
    }
    std::lock_guard lock(mutex_);
    endedEarly_ = !stopping_;
}

// The camera's newest frame for the tick, or its last one again.
void CompressedRecorder::takeTick(std::int64_t pts, std::deque<Waiting>& waiting)
{
    const NumberedFrame newest = camera_.newest();
    RecorderStats step;
    if (newest.frame && newest.number != last_.number) {
        if (last_.number != 0 && newest.number > last_.number + 1)
            step.dropped = static_cast<std::int64_t>(newest.number - last_.number - 1);
        last_ = newest;
    } else if (last_.frame) {
        step.repeated = 1;
    }
    if (last_.frame)
        waiting.push_back({last_.frame, pts});
    std::lock_guard lock(statsMutex_);
    stats_.repeated += step.repeated;
    stats_.dropped += step.dropped;
}

void CompressedRecorder::encodeOldest(std::deque<Waiting>& waiting)
{
    encoder_->encodeFrame(waiting.front().frame->bitmap(), waiting.front().pts);
    waiting.pop_front();
    std::lock_guard lock(statsMutex_);
    ++stats_.encoded;
}

// The file can grow: its folder is still there and the disk keeps its reserve.
bool CompressedRecorder::keepsGoing()
{
    std::lock_guard lock(statsMutex_);
    if (!std::filesystem::exists(path_)) {
        end_.error = fileGoneText(path_);
        return false;
    }
    if (!roomFor(folder_, diskReserve_)) {
        end_.diskFull = true;
        return false;
    }
    return true;
}

RecordingEnd CompressedRecorder::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return end_;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    completeFile();
    return end_;
}

// Writes the index and closes the file; the lock is let go only once the
// file is finished, so that no repair at start-up takes it in the meantime.
void CompressedRecorder::completeFile()
{
    Encoder& e = *encoder_;
    if (!e.headerWritten)
        return;
    e.headerWritten = false;
    writeTrailer();
    const bool writeFailed = e.format->pb->error < 0;
    if (avio_closep(&e.format->pb) < 0 && !end_.error)
        end_.error = "錄影檔關閉失敗";
    if (writeFailed)
        indexWholePackets();
    lock_.reset();
}

// Writes the packets the encoder still holds and the muxer's index, unless
// a write failed.
void CompressedRecorder::writeTrailer()
{
    Encoder& e = *encoder_;
    if (!end_.error) {
        try {
            e.encode(nullptr);
        } catch (const FileWriteError& error) {
            end_.error = error.what();
        }
    }
    AVIOContext* file = e.format->pb;
    if (file->error < 0)
        return;
    const int completed = av_write_trailer(e.format);
    if ((completed < 0 || file->error < 0) && !end_.error)
        end_.error = "錄影檔無法完成：" + ffmpegError(completed < 0 ? completed : file->error);
}

// After a write error the muxer's own index would list the packet that
// failed too, and its bytes may not all be on the disk: the file is finished
// from the chunks that reached the disk whole instead, a torn one cut off.
// Where not even the index finds room, the file is left for the repair at
// the next start.
void CompressedRecorder::indexWholePackets()
{
    const AviRepair repaired = repairAvi(path_);
    if (repaired.outcome == AviRepair::Outcome::Repaired || repaired.outcome == AviRepair::Outcome::Complete)
        return;
    const std::string why = freeBytes(folder_) == 0 ? "磁碟已滿，連索引也寫不下" : repaired.problem;
    *end_.error += "；錄影檔沒能補上索引（" + why + "），留待下次啟動時修復";
}

double CompressedRecorder::framesPerSecondOf(const FrameFeed& camera)
{
    const double fps = camera.framesPerSecond();
    return fps > 0 && fps <= 240 ? fps : 30;
}

RecorderStats CompressedRecorder::stats() const
{
    std::lock_guard lock(statsMutex_);
    return stats_;
}

}  // namespace varnok
