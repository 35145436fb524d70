#pragma once

#include "capture/FrameReader.h"

#include <string>

namespace varnok {

// A local camera, a V4L2 device node read by V4l2Stream. It opens at the
// requested size, or else at the size it offers nearest to 640 x 480, in
// the format that gives that size at the best rate.
class V4l2Camera : public StreamOpener {
public:
    explicit V4l2Camera(std::string path) : path_(std::move(path)) {}

    std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>& stop) override;
    std::vector<OfferedSize> offeredSizes() override;
    std::string shownName() const override { return path_; }
    std::unique_ptr<CameraControls> controls() override;

private:
    std::string path_;
};

// The offered size nearest to 640 x 480 (by area, then width); nothing when
// none is offered.
std::optional<FrameSize> nearestToVga(const std::vector<OfferedSize>& offered);

}  // namespace varnok
