#pragma once

#include "image/PictureBytes.h"

#include <cstdint>
#include <memory>

namespace varnok {

// One frame of 24-bit pixels, blue, green, red. Rows are padded to a multiple
// of 4 bytes and stored bottom-up: the bottom row starts the buffer. Rows are
// addressed by index from the top, so scanLine(height - 1) == bits().data().
class Frame24 {
public:
    Frame24() = default;
    Frame24(int width, int height);  // all black
    // Pixels left as they come, for a writer of every row; the row filler
    // is zero all the same.
    Frame24(int width, int height, Unwritten);

    static int strideFor(int width) { return (3 * width + 3) / 4 * 4; }

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return strideFor(width_); }
    bool empty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* scanLine(int row) { return ownBits().data() + offsetOf(row); }
    const std::uint8_t* scanLine(int row) const { return bits().data() + offsetOf(row); }
    const PictureBytes& bits() const;

    bool operator==(const Frame24& other) const;

private:
    std::size_t offsetOf(int row) const { return static_cast<std::size_t>(height_ - 1 - row) * stride(); }
    PictureBytes& ownBits();

    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<PictureBytes> bits_;
};

}  // namespace varnok
