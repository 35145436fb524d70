/*
 * Sizes the table to the frame but never below 640 x 480; a change of size sets every cell to 0,
 * an unchanged size keeps them.
 */
#include "detect/ColumnGrid.h"

#include <algorithm>

namespace varnok {

void ColumnGrid::fit(int width, int height)
{
    const int neededWidth = std::max(kWidth, width);
    const int neededHeight = std::max(kHeight, height);
    if (neededWidth != width_ || neededHeight != height_)
        resize(neededWidth, neededHeight);
}

void ColumnGrid::resize(int width, int height)
{
    width_ = width;
    height_ = height;
    cells_.assign(static_cast<std::size_t>(width) * height, 0);
}

}  // namespace varnok
