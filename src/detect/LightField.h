#pragma once

#include "detect/IgnoreMask.h"
#include "image/GreyPicture.h"

#include <array>

namespace varnok {

// How much more or less light each part of the picture got, as a smooth
// surface across it: a lamp at one side lights its side most. Fitted to the
// median gain of each block of the picture, with the blocks far off the
// first fit (where someone moved) left out of the second. Value type.
class LightField {
public:
    // `expected`: each reference level as the light change as a whole made it.
    static LightField fitted(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored,
                             const std::array<double, 256>& expected);

    // The current picture with the field divided out.
    GreyPicture evenedOut(const GreyPicture& current) const;

private:
    double at(double x, double y) const;

    std::array<double, 6> terms_{1, 0, 0, 0, 0, 0};  // of 1, x, y, x², xy, y²
};

}  // namespace varnok
