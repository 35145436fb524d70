#include "capture/FfmpegInput.h"

#include "capture/ConnectFailure.h"
#include "capture/DecodedFrame.h"
#include "capture/FirstPictureSize.h"
#include "capture/HostName.h"
#include "capture/JpegFrame.h"
#include "capture/NetworkAddress.h"
#include "capture/PipeInput.h"
#include "record/FfmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace varnok {
namespace {

void quietLogOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Errors only, unless the program chose a level of its own.
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_ERROR);
    });
}

int interruptRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace

struct FfmpegInput::Impl {
    std::unique_ptr<PipeInput> pipe;  // read by `format`: goes after it
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecFree> decoder;
    std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
    std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
    int stream = -1;
    AVRational timeBase{1, 1};
    double frameSeconds = 0.04;
    bool declaresRate = false;
    bool live = false;
    std::optional<std::int64_t> firstTimestamp;
    std::int64_t framesRead = 0;
    // Motion-JPEG goes out undecoded while libjpeg reads it; the first
    // packet decides.
    enum class Jpeg { Unknown, Yes, No } jpeg = Jpeg::No;

    bool decodeNext(const std::atomic<bool>& stop);
    bool feedPacket();
    bool readVideoPacket(const std::atomic<bool>& stop);
    std::shared_ptr<const CameraFrame> jpegFrame();
    double secondsAt(std::int64_t stamp);
};

namespace {

constexpr const char* kIoTimeoutMicroseconds = "5000000";

AVDictionary* inputOptions(FfmpegInput::Kind kind, const std::string& path, bool pipe)
{
    AVDictionary* options = nullptr;
    if (pipe) {
        // A live pipe gives its frames in real time: FFmpeg's looking into
        // seconds of them, for a rate it cannot know, would outlast the
        // connect time. The rate is measured afterwards instead.
        av_dict_set(&options, "analyzeduration", "100000", 0);  // microseconds; 0 is FFmpeg's default of 5 s
        av_dict_set(&options, "fpsprobesize", "0", 0);
    }
    if (kind == FfmpegInput::Kind::Network) {
        // Cameras drop UDP under load; a silent peer must not hold a read.
        if (path.starts_with("rtsp"))
            av_dict_set(&options, "rtsp_transport", "tcp", 0);
        av_dict_set(&options, "timeout", kIoTimeoutMicroseconds, 0);
        av_dict_set(&options, "rw_timeout", kIoTimeoutMicroseconds, 0);
    }
    return options;
}

std::string openFailure(FfmpegInput::Kind kind, const std::string& path, int code)
{
    const std::string shown = withoutPassword(path);
    if (kind == FfmpegInput::Kind::File)
        return connectFailure(ConnectSource::File, shown, code);
    // A wait that timed out is ours: FFmpeg was given no other.
    if (code == AVERROR(ETIMEDOUT))
        return noAnswerWithin(networkCameraName(shown), std::atoi(kIoTimeoutMicroseconds) / 1'000'000);
    // FFmpeg says only "Input/output error" for a name that does not
    // resolve: the name servers are asked once more to tell it apart.
    if (code == AVERROR(EIO) && hostNameUnknown(path))
        return unknownHost(shown);
    return connectFailure(ConnectSource::NetworkCamera, shown, code);
}

// No video stream that can be decoded in what opened.
std::string notVideoFailure(FfmpegInput::Kind kind, const std::string& shownPath)
{
    return notAVideo(kind == FfmpegInput::Kind::Network ? ConnectSource::NetworkCamera : ConnectSource::File,
                     shownPath);
}

bool tooLarge(int width, int height)
{
    return width > kMaxFrameSide || height > kMaxFrameSide ||
           static_cast<long long>(width) * height > kMaxFramePixels;
}

std::string limitText()
{
    return std::to_string(kMaxFrameSide) + "x" + std::to_string(kMaxFrameSide) + "、" +
           std::to_string(kMaxFramePixels / 10000) + " 萬像素";
}

std::string tooLargeText(const std::string& path, int width, int height)
{
    return path + " 的畫面 " + std::to_string(width) + "x" + std::to_string(height) + " 太大（上限 " + limitText() + "）";
}

// Looks into the streams with decoders that refuse oversized pictures
// before allocating them.
int findStreamInfo(AVFormatContext* format)
{
    const std::string limit = std::to_string(kMaxFramePixels);
    std::vector<AVDictionary*> options(format->nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options)
        av_dict_set(&streamOptions, "max_pixels", limit.c_str(), 0);
    const int found = avformat_find_stream_info(format, options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options)
        av_dict_free(&streamOptions);
    return found;
}

}  // namespace

std::unique_ptr<FfmpegInput> FfmpegInput::open(const std::string& path, Kind kind, const std::atomic<bool>& stop,
                                               std::string* error)
{
    auto fail = [&](std::string why) {
        if (error)
            *error = std::move(why);
        return nullptr;
    };
    quietLogOnce();
    auto impl = std::make_unique<Impl>();
    if (kind == Kind::File && PipeInput::isPipe(path)) {
        std::string why;
        impl->pipe = PipeInput::open(path, stop, why);
        if (!impl->pipe)
            return fail(std::move(why));
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return fail("記憶體不足");
    raw->interrupt_callback = {interruptRequested, const_cast<std::atomic<bool>*>(&stop)};
    if (impl->pipe) {
        raw->pb = impl->pipe->context();
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    AVDictionary* options = inputOptions(kind, path, impl->pipe != nullptr);
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        // raw was freed by the failed open; a camera given up on needs no reason
        return fail(stop ? std::string() : openFailure(kind, path, opened));

    impl->format.reset(raw);
    const std::string shownPath = withoutPassword(path);
    if (!impl->frame || !impl->packet)
        return fail("記憶體不足");
    const int found = findStreamInfo(raw);
    // A stream that went quiet or away before it showed any of its streams
    // says so; -1 is how FFmpeg says it found no stream's parameters, which
    // is no read error.
    if (found < 0 && found != -1)
        return fail(openFailure(kind, path, found));
    const AVCodec* codec = nullptr;
    impl->stream = found < 0 ? found : av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (impl->stream < 0 || !codec)
        return fail(notVideoFailure(kind, shownPath));
    AVStream* stream = raw->streams[impl->stream];
    if (stream->codecpar->width <= 0 || stream->codecpar->height <= 0) {
        // The decoder refused the picture before it said how large it is.
        const auto size = firstPictureSize(raw, impl->stream);
        if (size && tooLarge(size->width, size->height))
            return fail(tooLargeText(shownPath, size->width, size->height));
        return fail(notVideoFailure(kind, shownPath));
    }
    if (tooLarge(stream->codecpar->width, stream->codecpar->height))
        return fail(tooLargeText(shownPath, stream->codecpar->width, stream->codecpar->height));
    impl->decoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* decoder = impl->decoder.get();
    if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0)
        return fail("記憶體不足");
    decoder->max_pixels = kMaxFramePixels;
    if (avcodec_open2(decoder, codec, nullptr) < 0 || decoder->width <= 0 || decoder->height <= 0)
        return fail(notVideoFailure(kind, shownPath));
    impl->timeBase = stream->time_base;
    if (codec->id == AV_CODEC_ID_MJPEG)
        impl->jpeg = Impl::Jpeg::Unknown;
    // What a raw stream through a pipe "declares" is its reader's default.
    impl->declaresRate = !impl->pipe && stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0;
    impl->live = kind == Kind::Network || impl->pipe;
    const AVRational rate = av_guess_frame_rate(raw, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        impl->frameSeconds = av_q2d(av_inv_q(rate));
    return std::unique_ptr<FfmpegInput>(new FfmpegInput(std::move(impl)));
}

FfmpegInput::FfmpegInput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FfmpegInput::~FfmpegInput() = default;

FrameSize FfmpegInput::frameSize() const
{
    return {impl_->decoder->width, impl_->decoder->height};
}

std::string FfmpegInput::codecName() const
{
    return avcodec_get_name(impl_->decoder->codec_id);
}

double FfmpegInput::frameSeconds() const
{
    return impl_->frameSeconds;
}

bool FfmpegInput::declaresRate() const
{
    return impl_->declaresRate;
}

bool FfmpegInput::live() const
{
    return impl_->live;
}

std::int64_t FfmpegInput::declaredFrames() const
{
    return std::max<std::int64_t>(impl_->format->streams[impl_->stream]->nb_frames, 0);
}

double FfmpegInput::declaredSeconds() const
{
    const AVStream* stream = impl_->format->streams[impl_->stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    const std::int64_t whole = impl_->format->duration;
    return whole != AV_NOPTS_VALUE && whole > 0 ? static_cast<double>(whole) / AV_TIME_BASE : 0;
}

std::optional<FfmpegInput::TimedFrame> FfmpegInput::next(const std::atomic<bool>& stop)
{
    while (impl_->jpeg != Impl::Jpeg::No) {
        if (!impl_->readVideoPacket(stop))
            return std::nullopt;
        const AVPacket& packet = *impl_->packet;
        const std::int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (auto frame = impl_->jpegFrame())
            return TimedFrame{std::move(frame), impl_->secondsAt(stamp)};
    }
    if (!impl_->decodeNext(stop))
        return std::nullopt;
    const double seconds = impl_->secondsAt(impl_->frame->best_effort_timestamp);
    return TimedFrame{std::make_shared<const DecodedFrame>(impl_->frame.get()), seconds};
}

bool FfmpegInput::rewind()
{
    impl_->firstTimestamp.reset();
    impl_->framesRead = 0;
    avcodec_flush_buffers(impl_->decoder.get());
    return av_seek_frame(impl_->format.get(), impl_->stream, 0, AVSEEK_FLAG_BACKWARD) >= 0;
}

bool FfmpegInput::Impl::decodeNext(const std::atomic<bool>& stop)
{
    while (!stop) {
        const int received = avcodec_receive_frame(decoder.get(), frame.get());
        if (received == 0) {
            ++framesRead;
            return true;
        }
        if (received != AVERROR(EAGAIN) || !feedPacket())
            return false;  // the end of the stream, or an error
    }
    return false;
}

// Sends the next packet of the video stream to the decoder, or the end of
// the stream; false on a read error.
bool FfmpegInput::Impl::feedPacket()
{
    const int read = av_read_frame(format.get(), packet.get());
    if (read == AVERROR(EAGAIN)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    if (read == AVERROR_EOF) {
        avcodec_send_packet(decoder.get(), nullptr);
        return true;
    }
    if (read < 0)
        return false;
    if (packet->stream_index == stream)
        avcodec_send_packet(decoder.get(), packet.get());  // a damaged packet is skipped
    av_packet_unref(packet.get());
    return true;
}

// The next packet of the video stream, in `packet`; false at the end of the
// stream or on a read error.
bool FfmpegInput::Impl::readVideoPacket(const std::atomic<bool>& stop)
{
    while (!stop) {
        const int read = av_read_frame(format.get(), packet.get());
        if (read == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (read < 0)
            return false;
        if (packet->stream_index == stream && packet->size > 0)
            return true;
        av_packet_unref(packet.get());
    }
    return false;
}

// The packet as an undecoded frame; nothing for a packet whose markers say
// no picture of the stream's size (skipped, as the decoder skips a damaged
// one). A first packet like that sends the stream through FFmpeg's decoder
// from then on.
std::shared_ptr<const CameraFrame> FfmpegInput::Impl::jpegFrame()
{
    const FrameSize size{decoder->width, decoder->height};
    const bool readable = JpegFrame::readable(packet->data, static_cast<std::size_t>(packet->size), size);
    if (jpeg == Jpeg::Unknown) {
        jpeg = readable ? Jpeg::Yes : Jpeg::No;
        if (!readable)
            avcodec_send_packet(decoder.get(), packet.get());
    }
    // The frame keeps the demuxer's buffer, which outlives the input.
    const std::shared_ptr<AVPacket> kept(jpeg == Jpeg::Yes && readable ? av_packet_alloc() : nullptr, PacketFree{});
    if (!kept) {
        av_packet_unref(packet.get());
        return nullptr;
    }
    ++framesRead;
    av_packet_move_ref(kept.get(), packet.get());
    const auto bytes = static_cast<std::size_t>(kept->size);
    return std::make_shared<const JpegFrame>(std::shared_ptr<const std::uint8_t>(kept, kept->data), bytes, size);
}

double FfmpegInput::Impl::secondsAt(std::int64_t stamp)
{
    if (stamp == AV_NOPTS_VALUE)
        return static_cast<double>(framesRead - 1) * frameSeconds;
    if (!firstTimestamp)
        firstTimestamp = stamp;
    return static_cast<double>(stamp - *firstTimestamp) * av_q2d(timeBase);
}

}  // namespace varnok
