/*
 * Encodes one picture by copying it into an FFmpeg frame, sending that frame to a PNG encoder and
 * taking back a single packet. Smart pointers own the FFmpeg objects, so they are freed also when
 * check throws midway.
 */
#include "plot/PngEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace varnok {
namespace {

// FFmpeg's free functions take the address of the pointer and null it; here that is the deleter's
// own copy.
struct ContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

void check(int result, const char* what)
{
    if (result >= 0)
        return;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof text);
    throw std::runtime_error(std::string("PNG encoding failed (") + what + "): " + text);
}

std::unique_ptr<AVFrame, FrameFree> frameOf(const RgbPicture& picture)
{
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    // av_frame_get_buffer sizes the buffer from the format and dimensions, so these are set before
    // it.
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = picture.width;
    frame->height = picture.height;
    check(av_frame_get_buffer(frame.get(), 0), "frame");
    // linesize can exceed the row's bytes for alignment (100 pixels need 300), so the rows are
    // copied one by one.
    const std::size_t row = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0], &picture.bytes[y * row], row);
    return frame;
}

}  // namespace

std::vector<unsigned char> encodePng(const RgbPicture& picture)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!codec)
        throw std::runtime_error("PNG encoding failed: this FFmpeg has no PNG encoder");
    std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!context || !packet)
        throw std::bad_alloc();
    context->width = picture.width;
    context->height = picture.height;
    context->pix_fmt = AV_PIX_FMT_RGB24;
    context->time_base = {1, 1};
    check(avcodec_open2(context.get(), codec, nullptr), "open");
    check(avcodec_send_frame(context.get(), frameOf(picture).get()), "send");
    // A null frame marks the end of input, so the encoder hands out what it still holds.
    check(avcodec_send_frame(context.get(), nullptr), "flush");
    check(avcodec_receive_packet(context.get(), packet.get()), "receive");
    // The bytes are copied out before packet frees them on return.
    return {packet->data, packet->data + packet->size};
}

}  // namespace varnok
