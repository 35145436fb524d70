#pragma once

#include "capture/FrameSource.h"
#include "image/CameraFrame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varnok {

constexpr int kMaxFrameSide = 8192;
constexpr long long kMaxFramePixels = 40'000'000;

// One video stream read and decoded through FFmpeg: a network camera, or a
// video or picture file (a named pipe too). Pictures larger than
// kMaxFrameSide on a side or kMaxFramePixels in all are refused before they
// are decoded: a monitor has no use for them, and they would take gigabytes. Frames come out as 24-bit bitmaps, in order, each
// with its time in seconds from the start of the stream. Not thread-safe;
// blocking calls end soon after `stop` is set.
class FfmpegInput {
public:
    enum class Kind { Network, File };

    // Nothing when the path cannot be opened or holds no decodable video;
    // then `error`, when given, says why in words for the operator.
    static std::unique_ptr<FfmpegInput> open(const std::string& path, Kind kind, const std::atomic<bool>& stop,
                                             std::string* error = nullptr);
    ~FfmpegInput();
    FfmpegInput(const FfmpegInput&) = delete;
    FfmpegInput& operator=(const FfmpegInput&) = delete;

    FrameSize frameSize() const;
    // FFmpeg's name of the stream's codec ("mjpeg", "rawvideo", "h264").
    std::string codecName() const;
    // Seconds from one frame to the next, as the stream declares its rate or
    // FFmpeg guesses it.
    double frameSeconds() const;
    // False when the rate is only FFmpeg's guess (a Motion-JPEG stream over
    // HTTP or through a pipe says none).
    bool declaresRate() const;
    // A network stream or a named pipe: its frames come in real time, not
    // at the pace of their stamps.
    bool live() const;
    // What the file's headers say of its video stream; 0 when they do not
    // say (a stream, a file cut before its headers were completed). A file
    // cut short still declares what it held whole.
    std::int64_t declaredFrames() const;
    double declaredSeconds() const;

    struct TimedFrame {
        std::shared_ptr<const CameraFrame> frame;
        double seconds = 0;  // from the first frame read since open or rewind
    };
    // The next frame; nothing at the end of the stream, on a read error, or
    // once stop is set.
    std::optional<TimedFrame> next(const std::atomic<bool>& stop);
    // Back to the start of a file; false when it cannot seek.
    bool rewind();

private:
    struct Impl;
    explicit FfmpegInput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace varnok
