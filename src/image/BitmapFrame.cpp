#include "image/CameraFrame.h"

#include <vector>

namespace varnok {

// Nearest pixel: these frames are drawn, not analysed, and a bitmap camera
// is mostly drawn at its own size or half of it.
void BitmapFrame::drawScaled(std::uint8_t* pixels, int width, int height, int stride) const
{
    if (frame_.empty())
        return;
    const auto nearest = [](int at, int from, int to) {
        return static_cast<int>(static_cast<long long>(at) * from / to);
    };
    std::vector<int> sourceX(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        sourceX[static_cast<std::size_t>(x)] = nearest(x, frame_.width(), width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = frame_.scanLine(nearest(y, frame_.height(), height));
        std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + 3 * sourceX[static_cast<std::size_t>(x)];
            out[4 * x] = pixel[0];
            out[4 * x + 1] = pixel[1];
            out[4 * x + 2] = pixel[2];
            out[4 * x + 3] = 255;
        }
    }
}

}  // namespace varnok
