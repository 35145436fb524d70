/*
 * Finds a picture's declared size from the first packet of its stream, with the demuxer and a
 * header parse but no decoder. JPEG goes to readJpegHeader, PNG to the parser here. Packets taken
 * from `format` on the way are not put back, so reading the stream from its start again needs a
 * seek or a reopen.
 */
#include "capture/FirstPictureSize.h"

#include "image/JpegHeader.h"
#include "record/FfmpegHandles.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace varnok {
namespace {

// The high bytes are widened first, as shifting a promoted int by 24 could overflow. 00 00 07 80
// gives 1920.
std::uint32_t bigEndian32(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The width and height in the IHDR chunk, which the PNG format puts first.
std::optional<FrameSize> pngSize(const std::uint8_t* data, std::size_t bytes)
{
    static const std::uint8_t start[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The 16 bytes matched are followed by 4 of width and 4 of height, so 24 are needed.
    if (bytes < sizeof start + 8 || std::memcmp(data, start, sizeof start) != 0)
        return std::nullopt;
    const std::uint32_t width = bigEndian32(data + sizeof start);
    const std::uint32_t height = bigEndian32(data + sizeof start + 4);
    // Larger values would not fit the casts to int below.
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return std::nullopt;
    return FrameSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<FrameSize> headerSize(AVCodecID codec, const std::uint8_t* data, std::size_t bytes)
{
    if (codec == AV_CODEC_ID_MJPEG) {
        const auto header = readJpegHeader({data, bytes});
        return header ? std::optional(header->size) : std::nullopt;
    }
    if (codec == AV_CODEC_ID_PNG)
        return pngSize(data, bytes);
    return std::nullopt;
}

}  // namespace

std::optional<FrameSize> firstPictureSize(AVFormatContext* format, int stream)
{
    const AVCodecID codec = format->streams[stream]->codecpar->codec_id;
    if (codec != AV_CODEC_ID_MJPEG && codec != AV_CODEC_ID_PNG)
        return std::nullopt;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet)
        return std::nullopt;
    // Other streams' packets may come first, but not many of them.
    for (int tries = 0; tries < 64; ++tries) {
        const int read = av_read_frame(format, packet.get());
        // This uses up a try too, so the loop stays bounded.
        if (read == AVERROR(EAGAIN))
            continue;
        if (read < 0)
            return std::nullopt;
        if (packet->stream_index == stream)
            return headerSize(codec, packet->data, static_cast<std::size_t>(packet->size));
        // av_read_frame does not release what the packet still holds.
        av_packet_unref(packet.get());
    }
    return std::nullopt;
}

}  // namespace varnok
