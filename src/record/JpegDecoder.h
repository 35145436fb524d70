#pragma once

#include <cstdint>
#include <span>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace varnok {

// Decodes a camera's JPEG pictures to their own planes (4:2:2, 4:2:0, ...,
// full range) with FFmpeg's Motion-JPEG decoder, for an encoder that takes
// them from there rather than through a bitmap. One thread's.
class JpegDecoder {
public:
    JpegDecoder() = default;
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The picture, the decoder's until the next call; null for data that
    // is no picture.
    const AVFrame* decode(std::span<const std::uint8_t> jpeg);

private:
    bool open();

    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* picture_ = nullptr;
};

}  // namespace varnok
