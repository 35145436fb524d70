#include "image/CameraFrame.h"
#include "image/NearestDraw.h"

namespace varnok {

// These frames are drawn, not analysed, and a bitmap camera is mostly drawn
// at its own size or half of it.
void BitmapFrame::drawScaled(std::uint8_t* pixels, int width, int height, int stride) const
{
    if (frame_.empty())
        return;
    drawNearest(
        frame_.width(), frame_.height(), 3, [this](int y) { return frame_.scanLine(y); }, pixels, width, height,
        stride);
}

}  // namespace varnok
