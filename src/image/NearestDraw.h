#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnok {

// Draws a picture of fromWidth x fromHeight into width x height pixels of
// four bytes (blue, green, red, 255), rows `stride` bytes apart, each the
// nearest pixel of the picture. rowOf(y) is row y of the picture from the
// top; its pixels are `step` bytes apart, blue, green, red first. For a
// preview: cheap, and close enough to a finer scaler when the picture is
// at most twice the drawn size.
template <typename RowOf>
void drawNearest(int fromWidth, int fromHeight, int step, RowOf rowOf, std::uint8_t* pixels, int width, int height,
                 int stride)
{
    const auto nearest = [](int at, int from, int to) {
        return static_cast<int>(static_cast<long long>(at) * from / to);
    };
    std::vector<std::size_t> sourceAt(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        sourceAt[static_cast<std::size_t>(x)] = static_cast<std::size_t>(step) * nearest(x, fromWidth, width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rowOf(nearest(y, fromHeight, height));
        std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + sourceAt[static_cast<std::size_t>(x)];
            out[4 * x] = pixel[0];
            out[4 * x + 1] = pixel[1];
            out[4 * x + 2] = pixel[2];
            out[4 * x + 3] = 255;
        }
    }
}

}  // namespace varnok
