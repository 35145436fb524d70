/*
 * Finds out how finely the Motion-JPEG encoder quantises luminance by encoding one 16x16 grey
 * picture and reading the sum from the JPEG header that comes out. Each call opens an encoder of
 * its own and frees it on return.
 */
#include "record/MjpegQuantisers.h"

#include "image/JpegHeader.h"
#include "record/FfmpegHandles.h"
#include "record/VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <memory>
#include <span>

namespace varnok {
namespace {

// A mid-grey picture in the encoder's format (4:2:0).
std::unique_ptr<AVFrame, FrameFree> greyPicture(const AVCodecContext& encoder)
{
    std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
    if (!picture)
        return nullptr;
    picture->format = encoder.pix_fmt;
    picture->color_range = encoder.color_range;
    picture->width = encoder.width;
    picture->height = encoder.height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return nullptr;
    // Chroma planes have half the rows, rounded up: 16 rows of luma go with 8 of each chroma.
    // Whole lines are filled, padding included.
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? encoder.height : (encoder.height + 1) / 2;
        std::memset(picture->data[plane], 128, static_cast<std::size_t>(picture->linesize[plane]) * rows);
    }
    // The encoder's quality is copied to the frame, which carries a quality of its own.
    picture->quality = encoder.global_quality;
    return picture;
}

}  // namespace

std::optional<int> mjpegLumaQuantiserSum(int quality)
{
    std::string error;
    const std::unique_ptr<AVCodecContext, CodecFree> encoder(
        openVideoEncoder(Compression{VideoCodec::MotionJpeg, quality}, {16, 16}, 30, false, error));
    if (!encoder)
        return std::nullopt;
    // The null checks come before the send, which uses both pointers. An encoder that wants more
    // input before giving a packet also ends in nothing.
    const auto picture = greyPicture(*encoder);
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!picture || !packet || avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0)
        return std::nullopt;
    const auto header = readJpegHeader({packet->data, static_cast<std::size_t>(packet->size)});
    return header ? header->lumaQuantiserSum : std::nullopt;
}

}  // namespace varnok
