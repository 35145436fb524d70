#pragma once

#include <cstdint>
#include <vector>

namespace varnok {

// Grey levels of one frame before smoothing, one signed 32-bit value a pixel,
// column-major: the 480 values of column x lie together, (x, y) is element
// x * 480 + y. A fixed table of 640 x 480 cells, all 0 at first, that lives
// as long as its owner; a larger frame leaves its top-left 640 x 480 pixels
// in it.
class ColumnGrid {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    std::int32_t& at(int x, int y) { return cells_[static_cast<std::size_t>(x) * kHeight + y]; }
    std::int32_t at(int x, int y) const { return cells_[static_cast<std::size_t>(x) * kHeight + y]; }
    const std::vector<std::int32_t>& cells() const { return cells_; }

private:
    std::vector<std::int32_t> cells_ = std::vector<std::int32_t>(std::size_t{kWidth} * kHeight, 0);
};

}  // namespace varnok
