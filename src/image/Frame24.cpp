#include "image/Frame24.h"

#include <stdexcept>

namespace varnok {

Frame24::Frame24(int width, int height) : width_(width), height_(height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative frame size");
    bits_.assign(static_cast<std::size_t>(strideFor(width)) * height, 0);
}

}  // namespace varnok
