#pragma once

#include "capture/FrameSource.h"

#include <string>

namespace varnok {

// The program's cameras: driver index N is the V4L2 device /dev/videoN,
// except that a chosen source may stand at index 0: "demo" (the built-in
// scene), a device path, a network camera (rtsp://, rtsps://, http://,
// https://) or a video file.
class CameraCatalog : public SourceCatalog {
public:
    static constexpr const char* kDemo = "demo";

    explicit CameraCatalog(std::string firstSource = {}) : firstSource_(std::move(firstSource)) {}

    std::unique_ptr<FrameSource> sourceAt(int driverIndex) override;
    std::optional<std::string> nameAt(int driverIndex) override;

private:
    std::string pathAt(int driverIndex) const;

    std::string firstSource_;
};

}  // namespace varnok
