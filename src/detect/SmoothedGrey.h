#pragma once

#include "detect/ColumnGrid.h"
#include "image/Frame24.h"
#include "image/GreyPicture.h"

#include <cstdint>

namespace varnok {

// The grey level of one pixel: R x 0.299 + G x 0.587 + B x 0.114 in double
// precision, rounded to single precision, truncated.
std::uint8_t greyLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// The frame as a smoothed grey picture of its size: each pixel the integer
// mean of the 3 x 3 grey levels around it, the window clamped to the frame at
// its edges (edge pixels repeated). Leaves the frame's unsmoothed grey levels
// in the grid, as far as they fit; cells outside the frame keep their values.
GreyPicture MakeSmoothedGrey(const Frame24& frame, ColumnGrid& grid);

// The mean grey level, summed in single precision from the top row down and
// left to right, rounded after every addition, then divided by the pixel
// count.
float PictureMean(const GreyPicture& picture);

// Pixel by pixel |current - reference| of two pictures of the same size,
// shown as a 24-bit frame (blue = green = red = the difference), and its mean
// as PictureMean() gives it.
struct Difference {
    Frame24 shown;
    float mean = 0.0f;
};
Difference differenceOf(const GreyPicture& current, const GreyPicture& reference);
// Only that mean, for a judgement that never shows the picture.
float differenceMean(const GreyPicture& current, const GreyPicture& reference);

}  // namespace varnok
