#include "record/JpegDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace varnok {

JpegDecoder::~JpegDecoder()
{
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

const AVFrame* JpegDecoder::decode(std::span<const std::uint8_t> jpeg)
{
    if (!open())
        return nullptr;
    // Not counted: the decoder takes a copy, and the frame keeps its bytes.
    packet_->data = const_cast<std::uint8_t*>(jpeg.data());
    packet_->size = static_cast<int>(jpeg.size());
    const int sent = avcodec_send_packet(context_, packet_);
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0 || avcodec_receive_frame(context_, picture_) < 0)
        return nullptr;
    return picture_;
}

// Made on the first picture: a recording of a raw camera never needs it.
bool JpegDecoder::open()
{
    if (context_)
        return true;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (!packet_)
        packet_ = av_packet_alloc();
    if (!picture_)
        picture_ = av_frame_alloc();
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (context)
        context->thread_count = 1;
    if (!packet_ || !picture_ || !context || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return false;
    }
    context_ = context;
    return true;
}

}  // namespace varnok
