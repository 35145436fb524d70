#pragma once

#include "image/GreyPicture.h"

#include <cstddef>
#include <cstdint>

namespace varnok {

// A painted picture's pixels from this level up are zones to ignore.
inline constexpr std::uint8_t kIgnoredFrom = 128;

// The zones of the picture that measuring ignores, for one frame size.
// Built from what the user painted (a grey picture of any size, scaled to
// the frame's by the nearest pixel) and grown by one pixel all round: the
// 3 x 3 smoothing carries a change one pixel past where it happens, and a
// change inside a zone must measure nothing. A value type; each thread
// keeps its own copy.
class IgnoreMask {
public:
    IgnoreMask() = default;  // ignores nothing
    IgnoreMask(const GreyPicture& painted, int width, int height);

    // Ignores nothing: measuring takes the path it takes without zones.
    bool empty() const { return ignored_ == 0; }
    int width() const { return zones_.width(); }
    int height() const { return zones_.height(); }
    // 255 where ignored, 0 where watched.
    const std::uint8_t* row(int y) const { return zones_.scanLine(y); }
    std::size_t watchedPixels() const { return static_cast<std::size_t>(width()) * height() - ignored_; }

    // Ignored pixels of `current` take the reference's levels, so that they
    // add nothing to the difference and nothing to either side of the shift.
    // Both pictures have the mask's size.
    void cover(GreyPicture& current, const GreyPicture& reference) const;

private:
    GreyPicture zones_;
    std::size_t ignored_ = 0;
};

}  // namespace varnok
