/*
 * Turns a painted picture into a mask of exact 0 and 255 bytes, and uses it to replace ignored
 * pixels. Building runs in a fixed order: scale to the frame, then grow by a pixel, so that the
 * margin is one frame pixel whatever the painting's size. The count of ignored pixels is taken
 * from the grown mask.
 */
#include "detect/IgnoreMask.h"

#include <algorithm>
#include <stdexcept>

namespace varnok {
namespace {

// The painted zones at the frame's size, 255 where ignored.
GreyPicture scaledZones(const GreyPicture& painted, int width, int height)
{
    GreyPicture zones(width, height);
    if (painted.width() <= 0 || painted.height() <= 0)
        return zones;
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the last row stays inside the painting: with 100 painted rows for 480,
        // row 479 reads row 99.
        const std::uint8_t* from = painted.scanLine(static_cast<int>(static_cast<long>(y) * painted.height() / height));
        std::uint8_t* to = zones.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = from[static_cast<long>(x) * painted.width() / width] >= kIgnoredFrom ? 255 : 0;
    }
    return zones;
}

// Every pixel next to an ignored one (the 3 x 3 around it) is ignored too.
GreyPicture grown(const GreyPicture& zones)
{
    const int width = zones.width();
    const int height = zones.height();
    // The 3 x 3 maximum is taken as a pass across and then one down, which reaches the diagonal
    // neighbours too. At the borders the clamped index reads the edge pixel again.
    GreyPicture across(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = zones.scanLine(y);
        std::uint8_t* to = across.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = std::max({from[x], from[std::max(x - 1, 0)], from[std::min(x + 1, width - 1)]});
    }
    GreyPicture out(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* above = across.scanLine(std::max(y - 1, 0));
        const std::uint8_t* at = across.scanLine(y);
        const std::uint8_t* below = across.scanLine(std::min(y + 1, height - 1));
        std::uint8_t* to = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = std::max({above[x], at[x], below[x]});
    }
    return out;
}

}  // namespace

IgnoreMask::IgnoreMask(const GreyPicture& painted, int width, int height)
    : zones_(grown(scaledZones(painted, width, height)))
{
    ignored_ = static_cast<std::size_t>(std::ranges::count(zones_.pixels(), std::uint8_t{255}));
}

void IgnoreMask::cover(GreyPicture& current, const GreyPicture& reference) const
{
    // Checked first because the loop below walks all three buffers by one index, up to the mask's
    // size.
    if (current.width() != width() || current.height() != height() || reference.width() != width() ||
        reference.height() != height())
        throw std::invalid_argument("zones and pictures of different sizes");
    std::uint8_t* out = current.pixels().data();
    const std::uint8_t* kept = reference.pixels().data();
    // The blend relies on the mask holding only 0 or 255: 255 takes the reference's byte whole, 0
    // leaves the current one.
    const std::uint8_t* zones = zones_.pixels().data();
    const std::size_t count = zones_.pixels().size();
    // A blend by bit masks, so that the loop vectorises.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>((out[i] & ~zones[i]) | (kept[i] & zones[i]));
}

}  // namespace varnok
