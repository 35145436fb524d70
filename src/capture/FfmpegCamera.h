#pragma once

#include "capture/FfmpegInput.h"
#include "capture/FrameReader.h"

#include <mutex>
#include <string>

namespace varnok {

// A camera read through FFmpeg: a V4L2 device (raw or Motion-JPEG), a
// network camera, or a video file played at its own rate and looped.
class FfmpegCamera : public StreamOpener {
public:
    using Kind = FfmpegInput::Kind;

    FfmpegCamera(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {}

    // A device opens at the requested size, or else at the size it offers
    // nearest to 640 x 480, in the format that gives that size at the best
    // rate; a file always at its own size.
    std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>& stop) override;
    // A device says its sizes; a file or network camera offers none but its own.
    std::vector<OfferedSize> offeredSizes() override;
    std::string lastError() const override;
    std::unique_ptr<CameraControls> controls() override;

private:
    std::unique_ptr<FrameReader> openDevice(std::optional<FrameSize> requested, const std::atomic<bool>& stop);
    std::unique_ptr<FrameReader> failed(std::string why);

    std::string path_;
    Kind kind_;
    mutable std::mutex errorMutex_;  // open runs on the reader thread
    std::string error_;
};

// The offered size nearest to 640 x 480 (by area, then width); nothing when
// none is offered.
std::optional<FrameSize> nearestToVga(const std::vector<OfferedSize>& offered);

}  // namespace varnok
