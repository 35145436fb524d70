#pragma once

#include "capture/FfmpegInput.h"
#include "capture/FrameReader.h"

#include <string>

namespace varnok {

// A camera read through FFmpeg: a network camera, or a video file (or a
// named pipe) played at its own rate and looped; a still picture stays on.
class FfmpegCamera : public StreamOpener {
public:
    using Kind = FfmpegInput::Kind;

    FfmpegCamera(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {}

    // Always at the stream's own size.
    std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>& stop) override;
    // None: the source offers only its own size.
    std::vector<OfferedSize> offeredSizes() override { return {}; }
    std::string shownName() const override;

private:
    std::string path_;
    Kind kind_;
};

}  // namespace varnok
