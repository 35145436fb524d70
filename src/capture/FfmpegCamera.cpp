#include "capture/FfmpegCamera.h"

#include "capture/Pacer.h"
#include "capture/V4l2Device.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <mutex>
#include <thread>

namespace varnok {
namespace {

void registerDevicesOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
    });
}

int interruptRequested(void* stop)
{
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

struct OpenedInput {
    FormatPtr format;
    CodecPtr decoder;
    int stream = -1;
};

std::optional<OpenedInput> openInput(const std::string& path, FfmpegCamera::Kind kind, std::optional<FrameSize> size,
                                     const std::atomic<bool>& stop)
{
    registerDevicesOnce();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return std::nullopt;
    raw->interrupt_callback = {interruptRequested, const_cast<std::atomic<bool>*>(&stop)};
    const AVInputFormat* inputFormat = nullptr;
    AVDictionary* options = nullptr;
    if (kind == FfmpegCamera::Kind::Device) {
        inputFormat = av_find_input_format("video4linux2");
        raw->flags |= AVFMT_FLAG_NONBLOCK;  // reads return at once, so stop is seen
        if (size)
            av_dict_set(&options, "video_size",
                        (std::to_string(size->width) + "x" + std::to_string(size->height)).c_str(), 0);
    }
    const int opened = avformat_open_input(&raw, path.c_str(), inputFormat, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;  // raw was freed by the failed open

    OpenedInput input;
    input.format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0)
        return std::nullopt;
    const AVCodec* codec = nullptr;
    input.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (input.stream < 0 || !codec)
        return std::nullopt;
    input.decoder.reset(avcodec_alloc_context3(codec));
    if (!input.decoder ||
        avcodec_parameters_to_context(input.decoder.get(), raw->streams[input.stream]->codecpar) < 0 ||
        avcodec_open2(input.decoder.get(), codec, nullptr) < 0 || input.decoder->width <= 0 ||
        input.decoder->height <= 0)
        return std::nullopt;
    return input;
}

class FfmpegReader : public FrameReader {
public:
    FfmpegReader(OpenedInput input, bool playFile)
        : input_(std::move(input)), playFile_(playFile), frame_(av_frame_alloc()), packet_(av_packet_alloc())
    {
        const AVStream* stream = input_.format->streams[input_.stream];
        timeBase_ = stream->time_base;
        const AVRational rate = av_guess_frame_rate(input_.format.get(), const_cast<AVStream*>(stream), nullptr);
        frameSeconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    }

    FrameSize frameSize() const override { return {input_.decoder->width, input_.decoder->height}; }

    std::optional<Frame24> read(const std::atomic<bool>& stop) override
    {
        if (!frame_ || !packet_ || !decodeNext(stop))
            return std::nullopt;
        if (playFile_ && !pacer_.sleepUntil(std::chrono::microseconds(static_cast<std::int64_t>(playTime() * 1e6)), stop))
            return std::nullopt;
        return convert();
    }

private:
    bool decodeNext(const std::atomic<bool>& stop)
    {
        AVCodecContext* decoder = input_.decoder.get();
        while (!stop) {
            const int received = avcodec_receive_frame(decoder, frame_.get());
            if (received == 0) {
                ++framesThisPass_;
                return true;
            }
            if (received == AVERROR_EOF) {
                if (!playFile_ || !rewind())
                    return false;
                continue;
            }
            if (received != AVERROR(EAGAIN))
                return false;
            if (!feedPacket())
                return false;
        }
        return false;
    }

    // Sends the next packet of the video stream to the decoder, or the end
    // of the stream; false on a read error.
    bool feedPacket()
    {
        const int read = av_read_frame(input_.format.get(), packet_.get());
        if (read == AVERROR(EAGAIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return true;
        }
        if (read == AVERROR_EOF) {
            avcodec_send_packet(input_.decoder.get(), nullptr);
            return true;
        }
        if (read < 0)
            return false;
        if (packet_->stream_index == input_.stream)
            avcodec_send_packet(input_.decoder.get(), packet_.get());  // a damaged packet is skipped
        av_packet_unref(packet_.get());
        return true;
    }

    // Starts the file again; the next pass plays on after the last frame.
    bool rewind()
    {
        if (framesThisPass_ == 0)
            return false;  // nothing decodable: do not spin
        framesThisPass_ = 0;
        passOffset_ = lastPlayTime_ + frameSeconds_;
        firstTimestamp_.reset();
        avcodec_flush_buffers(input_.decoder.get());
        return av_seek_frame(input_.format.get(), input_.stream, 0, AVSEEK_FLAG_BACKWARD) >= 0;
    }

    // Seconds from the start of playing at which the current frame is due.
    double playTime()
    {
        const std::int64_t stamp = frame_->best_effort_timestamp;
        double inPass;
        if (stamp == AV_NOPTS_VALUE) {
            inPass = (framesThisPass_ - 1) * frameSeconds_;
        } else {
            if (!firstTimestamp_)
                firstTimestamp_ = stamp;
            inPass = static_cast<double>(stamp - *firstTimestamp_) * av_q2d(timeBase_);
        }
        lastPlayTime_ = passOffset_ + inPass;
        return lastPlayTime_;
    }

    Frame24 convert()
    {
        const int width = frame_->width;
        const int height = frame_->height;
        scaler_.reset(sws_getCachedContext(scaler_.release(), width, height, static_cast<AVPixelFormat>(frame_->format),
                                           width, height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr, nullptr));
        Frame24 out(width, height);
        if (!scaler_)
            return out;
        // Written from the top row down, which is the end of the bottom-up buffer.
        std::uint8_t* planes[4] = {out.scanLine(0), nullptr, nullptr, nullptr};
        const int strides[4] = {-out.stride(), 0, 0, 0};
        sws_scale(scaler_.get(), frame_->data, frame_->linesize, 0, height, planes, strides);
        return out;
    }

    OpenedInput input_;
    bool playFile_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<SwsContext, ScalerFree> scaler_;
    AVRational timeBase_{1, 1};
    double frameSeconds_ = 0.04;
    Pacer pacer_;
    std::optional<std::int64_t> firstTimestamp_;
    std::int64_t framesThisPass_ = 0;
    double passOffset_ = 0;
    double lastPlayTime_ = 0;
};

}  // namespace

std::optional<FrameSize> nearestToVga(const std::vector<FrameSize>& offered)
{
    std::optional<FrameSize> best;
    auto distance = [](FrameSize s) {
        return std::pair(std::llabs(static_cast<long long>(s.width) * s.height - 640LL * 480), std::abs(s.width - 640));
    };
    for (const FrameSize& size : offered) {
        if (!best || distance(size) < distance(*best))
            best = size;
    }
    return best;
}

std::unique_ptr<FrameReader> FfmpegCamera::open(std::optional<FrameSize> requested, const std::atomic<bool>& stop)
{
    if (kind_ == Kind::File)
        requested.reset();
    else if (!requested)
        requested = nearestToVga(offeredSizes());
    auto input = openInput(path_, kind_, requested, stop);
    if (!input)
        return nullptr;
    return std::make_unique<FfmpegReader>(std::move(*input), kind_ == Kind::File);
}

std::vector<FrameSize> FfmpegCamera::offeredSizes()
{
    if (kind_ == Kind::Device) {
        const auto description = describeV4l2Device(path_);
        return description ? description->sizes : std::vector<FrameSize>{};
    }
    const std::atomic<bool> never{false};
    const auto input = openInput(path_, kind_, std::nullopt, never);
    if (!input)
        return {};
    return {{input->decoder->width, input->decoder->height}};
}

}  // namespace varnok
