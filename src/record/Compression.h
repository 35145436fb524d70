#pragma once

namespace varnok {

// The encoder of compressed recordings, as chosen in the compression dialog.
enum class VideoCodec { Mpeg4Part2, H264, MotionJpeg };

struct Compression {
    VideoCodec codec = VideoCodec::Mpeg4Part2;
    int quality = 75;  // 1 (smallest files) to 100 (best pictures)
    bool operator==(const Compression&) const = default;
};

}  // namespace varnok
