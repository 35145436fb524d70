#pragma once

namespace varnok {

// A rectangle in the window's client pixels.
struct Bounds {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

}  // namespace varnok
