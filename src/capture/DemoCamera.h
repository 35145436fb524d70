#pragma once

#include "capture/FrameReader.h"

#include <cstdint>

namespace varnok {

// Opens the demo scene as a camera delivering 30 frames a second in real
// time, at 640 x 480 or 320 x 240.
class DemoCamera : public StreamOpener {
public:
    explicit DemoCamera(std::uint32_t seed = 1) : seed_(seed) {}
    std::unique_ptr<FrameReader> open(std::optional<FrameSize> requested, const std::atomic<bool>& stop) override;
    std::vector<OfferedSize> offeredSizes() override;
    std::string shownName() const override { return "demo"; }

private:
    std::uint32_t seed_;
};

}  // namespace varnok
