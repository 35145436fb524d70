/*
 * Stores and reads pixels as three consecutive bytes, with negative sizes treated as an empty
 * picture.
 */
#include "plot/RgbPicture.h"

#include <algorithm>

namespace varnok {

// bytes is sized from the clamped members, which are initialised first: 2 x 3 pixels take 18
// bytes.
RgbPicture::RgbPicture(int w, int h, PlotColour fill)
    : width(std::max(0, w)), height(std::max(0, h)), bytes(static_cast<std::size_t>(width) * height * 3)
{
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        bytes[i] = fill.red;
        bytes[i + 1] = fill.green;
        bytes[i + 2] = fill.blue;
    }
}

PlotColour RgbPicture::at(int x, int y) const
{
    const std::size_t i = offset(x, y);
    return {bytes[i], bytes[i + 1], bytes[i + 2]};
}

void RgbPicture::set(int x, int y, PlotColour colour)
{
    // offset checks nothing: an x equal to width would land on the next row's first pixel.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const std::size_t i = offset(x, y);
    bytes[i] = colour.red;
    bytes[i + 1] = colour.green;
    bytes[i + 2] = colour.blue;
}

}  // namespace varnok
