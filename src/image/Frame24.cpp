#include "image/Frame24.h"

#include <algorithm>
#include <stdexcept>

namespace varnok {

namespace {

void checkSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative frame size");
}

}  // namespace

Frame24::Frame24(int width, int height) : width_(width), height_(height)
{
    checkSize(width, height);
    bits_.assign(static_cast<std::size_t>(strideFor(width)) * height, 0);
}

Frame24::Frame24(int width, int height, Unwritten) : width_(width), height_(height)
{
    checkSize(width, height);
    bits_.resize(static_cast<std::size_t>(strideFor(width)) * height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const std::size_t filler = static_cast<std::size_t>(stride()) - rowBytes;
    if (filler == 0)
        return;
    for (int row = 0; row < height; ++row)
        std::fill_n(scanLine(row) + rowBytes, filler, std::uint8_t{0});
}

}  // namespace varnok
