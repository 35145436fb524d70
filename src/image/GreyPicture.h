#pragma once

#include "image/PictureBytes.h"

#include <cstdint>

namespace varnok {

// An 8-bit grey picture: one byte a pixel, the grey level 0 to 255, rows
// from the top, no padding.
class GreyPicture {
public:
    GreyPicture() = default;
    GreyPicture(int width, int height)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, 0)
    {
    }
    // Pixels left as they come, for a pass that writes every one.
    GreyPicture(int width, int height, Unwritten)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t* scanLine(int row) { return pixels_.data() + static_cast<std::size_t>(row) * width_; }
    const std::uint8_t* scanLine(int row) const { return pixels_.data() + static_cast<std::size_t>(row) * width_; }
    const PictureBytes& pixels() const { return pixels_; }
    PictureBytes& pixels() { return pixels_; }

    bool operator==(const GreyPicture&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    PictureBytes pixels_;
};

}  // namespace varnok
