#pragma once

namespace varnok {

// The width and height of a camera's frames, in pixels.
struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

}  // namespace varnok
