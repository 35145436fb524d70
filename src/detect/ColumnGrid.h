#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

// Grey levels of one frame before smoothing, one signed 32-bit value a pixel,
// column-major: the values of column x lie together, (x, y) is element
// x * columnHeight + y. Allocated once, for 640 x 480 pixels.
class ColumnGrid {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    ColumnGrid() : cells_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

    int width() const { return kWidth; }
    int columnHeight() const { return kHeight; }
    std::int32_t& at(int x, int y) { return cells_[static_cast<std::size_t>(x) * kHeight + y]; }
    std::int32_t at(int x, int y) const { return cells_[static_cast<std::size_t>(x) * kHeight + y]; }
    const std::vector<std::int32_t>& cells() const { return cells_; }

private:
    std::vector<std::int32_t> cells_;
};

}  // namespace varnok
