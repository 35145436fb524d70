#include "record/VideoEncoder.h"

#include "record/FfmpegError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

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

AVCodecContext* openVideoEncoder(const Compression& compression, FrameSize size, double framesPerSecond,
                                 bool globalHeader, std::string& error)
{
    const AVCodec* codec = findEncoder(compression.codec);
    if (!codec) {
        error = "no encoder";
        return nullptr;
    }
    const AVRational rate = av_d2q(framesPerSecond, 1001000);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context) {
        error = "memory";
        return nullptr;
    }
    context->width = size.width & ~1;
    context->height = size.height & ~1;
    context->time_base = av_inv_q(rate);
    context->framerate = rate;
    context->gop_size = static_cast<int>(std::ceil(framesPerSecond));  // a key frame a second
    // Motion JPEG is full range, said as such rather than through the old
    // full-range format, which swscale warns of at every frame.
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    if (compression.codec == VideoCodec::MotionJpeg)
        context->color_range = AVCOL_RANGE_JPEG;
    context->thread_count = 1;
    applyQuality(context, compression);
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int result = avcodec_open2(context, codec, nullptr);
    if (result < 0) {
        error = ffmpegError(result);
        avcodec_free_context(&context);
    }
    return context;
}

}  // namespace varnok
