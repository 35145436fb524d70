#pragma once

#include "plot/TimelineScene.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnok {

// A 24-bit picture: rows from the top, red, green and blue bytes a pixel.
// Owned by whoever holds it; not shared between threads.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    RgbPicture(int w, int h, PlotColour fill);
    // (x, y) must lie inside the picture.
    PlotColour at(int x, int y) const;
    // Pixels outside the picture are left alone.
    void set(int x, int y, PlotColour colour);

private:
    std::size_t offset(int x, int y) const { return (static_cast<std::size_t>(y) * width + x) * 3; }
};

}  // namespace varnok
