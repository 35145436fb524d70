#pragma once

#include "capture/FrameSource.h"

#include <optional>
#include <string>
#include <vector>

namespace varnok {

// What a V4L2 device node says of itself, without starting a stream.
struct V4l2Description {
    std::string card;                // the device's name
    std::vector<FrameSize> sizes;    // capture frame sizes it offers, smallest first
};

// Nothing when the node cannot be opened or is not a video capture device
// (a metadata node, say).
std::optional<V4l2Description> describeV4l2Device(const std::string& path);

}  // namespace varnok
