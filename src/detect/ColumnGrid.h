#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

// Grey levels of one frame before smoothing, one signed 32-bit value a pixel,
// column-major: the values of column x lie together, (x, y) is element
// x * columnHeight() + y. It holds 640 x 480 cells, and grows to a larger
// frame's size when one comes (reallocated, all 0, only when its size
// changes); a frame that fits uses the 640 x 480 layout again.
class ColumnGrid {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    ColumnGrid() { resize(kWidth, kHeight); }

    // Makes room for a frame of width x height.
    void fit(int width, int height);

    int width() const { return width_; }
    int columnHeight() const { return height_; }
    std::int32_t& at(int x, int y) { return cells_[static_cast<std::size_t>(x) * height_ + y]; }
    std::int32_t at(int x, int y) const { return cells_[static_cast<std::size_t>(x) * height_ + y]; }
    const std::vector<std::int32_t>& cells() const { return cells_; }

private:
    void resize(int width, int height);

    int width_ = 0;
    int height_ = 0;
    std::vector<std::int32_t> cells_;
};

}  // namespace varnok
