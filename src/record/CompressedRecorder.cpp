#include "record/CompressedRecorder.h"

#include "record/AviRepair.h"
#include "record/FfmpegError.h"
#include "record/FileWriteError.h"
#include "record/FreeSpace.h"
#include "record/JpegDecoder.h"
#include "record/JpegPassthrough.h"
#include "record/MjpegQuantisers.h"
#include "record/PictureConverter.h"
#include "record/RoomAhead.h"
#include "record/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace varnok {
namespace {

// The most frames taken ahead of a slow encoder, in seconds of the camera.
constexpr std::int64_t kMostWaitingSeconds = 2;
// What the muxer's indexes take for each chunk at most: 16 bytes in 'idx1'
// and 8 in the standard index of its RIFF.
constexpr std::uint64_t kIndexBytesPerChunk = 24;
// The trailer's own headers, and a new RIFF's.
constexpr std::uint64_t kTrailerBytes = 4096;

// Why a file cut by a write error could not be indexed. The repair has
// nothing to say of a file cut before its first whole frame, so that case
// is named here.
std::string whyNotIndexed(const AviRepair& repaired, bool diskFull)
{
    if (repaired.outcome == AviRepair::Outcome::NoWholeFrame)
        return "檔中還沒有一個完整的畫面";
    if (diskFull)
        return "磁碟已滿，連索引也寫不下";
    return repaired.problem.empty() ? "無法讀回錄影檔" : repaired.problem;
}

}  // namespace

struct CompressedRecorder::Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    PictureConverter converter;
    JpegDecoder jpegDecoder;
    // With a Motion-JPEG encoder: which camera frames go in as they came.
    std::optional<JpegPassthrough> passthrough;
    std::vector<std::uint8_t> passing;  // the packet of a frame that does
    bool headerWritten = false;
    bool keyed = false;  // the first picture went to the encoder
    // Room on the disk for the packets to come and the index of those
    // written: a disk that fills ends the file before a packet that would
    // not fit, and its index still fits.
    std::optional<RoomAhead> room;
    std::int64_t chunks = 0;  // in the file, the muxer's empty ones for skipped ticks too
    bool outOfRoom = false;
    bool anyPacket = false;  // one went to the muxer

    ~Encoder()
    {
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
            if (result >= 0)
                result = writePacket();
        }
        throw FileWriteError("錄影寫入失敗：" + ffmpegError(result));
    }

    // A packet the disk has no room for is left out, and every one after it.
    int writePacket()
    {
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (!holdRoomFor(*packet)) {
            av_packet_unref(packet);
            return 0;
        }
        anyPacket = true;
        return av_interleaved_write_frame(format, packet);
    }

    // The packet, the empty chunks the muxer puts before it for ticks it
    // skips (one chunk a tick), and the index of every chunk up to it.
    bool holdRoomFor(const AVPacket& p)
    {
        const std::int64_t before = chunks;
        const std::int64_t after = std::max(before, p.dts == AV_NOPTS_VALUE ? before : p.dts) + 1;
        const std::uint64_t ahead = 8 * static_cast<std::uint64_t>(after - before) + static_cast<std::uint64_t>(p.size) +
                                    1 + kIndexBytesPerChunk * static_cast<std::uint64_t>(after) + kTrailerBytes;
        outOfRoom = outOfRoom || !room->holdUpTo(static_cast<std::uint64_t>(avio_tell(format->pb)) + ahead);
        chunks = after;
        return !outOfRoom;
    }

    // The camera's own picture goes in once: as it came when it may (true),
    // else converted straight from its delivered pixels, through the bitmap
    // only when it came as one.
    bool write(const CameraFrame& frame, std::int64_t pts)
    {
        const std::span<const std::uint8_t> jpeg = frame.jpegData();
        if (passthrough && !jpeg.empty() && passthrough->packetOf(jpeg, passing)) {
            writePassing(pts);
            return true;
        }
        if (av_frame_make_writable(picture) < 0 || !fillPicture(frame))
            throw FileWriteError("錄影轉換失敗");
        picture->pts = pts;
        // The file's first picture is a key frame whatever the encoder would
        // choose: a player starts there.
        picture->pict_type = keyed ? AV_PICTURE_TYPE_NONE : AV_PICTURE_TYPE_I;
        keyed = true;
        // A fixed quantiser is taken from each frame, not from the context.
        picture->quality = codec->global_quality;
        encode(picture);
        return false;
    }

    // A JPEG the decoder cannot read shows what libjpeg makes of it.
    bool fillPicture(const CameraFrame& frame)
    {
        if (const AVFrame* raw = frame.rawPicture())
            return converter.convert(*raw, *picture);
        const std::span<const std::uint8_t> jpeg = frame.jpegData();
        if (const AVFrame* decoded = jpeg.empty() ? nullptr : jpegDecoder.decode(jpeg))
            return converter.convert(*decoded, *picture);
        return converter.convert(frame.bitmap(), *picture);
    }

    // Every JPEG picture stands alone: each packet is a key frame.
    void writePassing(std::int64_t pts)
    {
        int result = av_new_packet(packet, static_cast<int>(passing.size()));
        if (result >= 0) {
            std::copy(passing.begin(), passing.end(), packet->data);
            packet->pts = packet->dts = pts;
            packet->duration = 1;
            packet->flags |= AV_PKT_FLAG_KEY;
            result = writePacket();
        }
        if (result < 0)
            throw FileWriteError("錄影寫入失敗：" + ffmpegError(result));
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
    std::string why;
    e.codec = openVideoEncoder(compression, camera.frameSize(), framesPerSecondOf(camera),
                               e.format->oformat->flags & AVFMT_GLOBALHEADER, why);
    if (!e.codec)
        throw fail(why);
    if (compression.codec == VideoCodec::MotionJpeg)
        if (const auto sum = mjpegLumaQuantiserSum(compression.quality))
            e.passthrough.emplace(FrameSize{e.codec->width, e.codec->height}, *sum);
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
    int result = avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE);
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
    e.room.emplace(path);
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
            if (stopped || encoder_->outOfRoom)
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
    {
        // A recording that ended by itself is completed once its owner asks,
        // as any other.
        std::unique_lock lock(mutex_);
        endedEarly_ = !stopping_;
        wake_.wait(lock, [this] { return stopping_; });
    }
    completeFile();
    std::lock_guard lock(mutex_);
    finished_ = true;
}

// The camera's newest frame for the tick, or its last one again.
void CompressedRecorder::takeTick(std::int64_t pts, std::deque<Waiting>& waiting)
{
    NumberedFrame newest;
    {
        // Once asked to finish, the camera may be gone.
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        newest = camera_.newest();
    }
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
    const bool passed = encoder_->write(*waiting.front().frame, waiting.front().pts);
    waiting.pop_front();
    std::lock_guard lock(statsMutex_);
    ++stats_.encoded;
    stats_.passed += passed;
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

void CompressedRecorder::finish()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

bool CompressedRecorder::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

RecordingEnd CompressedRecorder::stop()
{
    finish();
    if (thread_.joinable())
        thread_.join();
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
    e.room->release();
    end_.diskFull = end_.diskFull || e.outOfRoom;
    if (e.outOfRoom && !e.anyPacket)
        std::remove(path_.c_str());  // a disk full before the first picture leaves no recording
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
    *end_.error += "；錄影檔沒能補上索引（" + whyNotIndexed(repaired, freeBytes(folder_) == 0) + "），留待下次啟動時修復";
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
