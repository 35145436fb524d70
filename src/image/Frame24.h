#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

// One frame of 24-bit pixels, blue, green, red. Rows are padded to a multiple
// of 4 bytes and stored bottom-up: the bottom row starts the buffer. Rows are
// addressed by index from the top, so scanLine(height - 1) == bits().data().
class Frame24 {
public:
    Frame24() = default;
    Frame24(int width, int height);  // all black

    static int strideFor(int width) { return (3 * width + 3) / 4 * 4; }

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return strideFor(width_); }
    bool empty() const { return width_ == 0 || height_ == 0; }

    std::uint8_t* scanLine(int row) { return bits_.data() + offsetOf(row); }
    const std::uint8_t* scanLine(int row) const { return bits_.data() + offsetOf(row); }
    const std::vector<std::uint8_t>& bits() const { return bits_; }

    bool operator==(const Frame24&) const = default;

private:
    std::size_t offsetOf(int row) const { return static_cast<std::size_t>(height_ - 1 - row) * stride(); }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> bits_;
};

}  // namespace varnok
