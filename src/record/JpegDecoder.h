#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct AVFrame;

namespace varnok {

// Decodes a camera's JPEG pictures to their planes as they are coded (4:2:2,
// 4:2:0, ..., full range), neither upsampled nor turned into RGB, with
// libjpeg-turbo's raw output: for an encoder that takes them from there
// rather than through a bitmap. About half the time FFmpeg's Motion-JPEG
// decoder takes for the same planes (bench_recording_cpu's JpegToPlanes:
// 1.5 against 2.9 ms for a camera's 1280 x 720 4:2:2 picture). One thread's.
class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The picture, over the decoder's planes until the next call; null for
    // data libjpeg cannot read, or whose colours or sampling FFmpeg has no
    // planar format for. A picture cut short shows what could be read.
    const AVFrame* decode(std::span<const std::uint8_t> jpeg);

private:
    std::array<std::vector<std::uint8_t>, 3> planes_;
    AVFrame* picture_;
};

}  // namespace varnok
