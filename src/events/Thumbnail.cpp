/*
 * Shrinks a frame by block averaging and encodes the result as JPEG. thumbnailJpeg() passes the
 * frame to shrunkToFit(), which picks one scale for both sides, maps each target pixel back to a
 * block of source pixels and has averageBlock() write the block's mean. No state is kept between
 * calls.
 */
#include "events/Thumbnail.h"

#include "record/JpegWriter.h"

#include <algorithm>

namespace varnok {
namespace {

constexpr int kThumbnailQuality = 80;

// Averages the source block [x0, x1) x [y0, y1) into `out`, blue, green, red.
void averageBlock(const Frame24& frame, int x0, int x1, int y0, int y1, std::uint8_t* out)
{
    unsigned sums[3] = {0, 0, 0};
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* row = frame.scanLine(y);
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sums[c] += row[3 * x + c];
    }
    const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
    // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4 = 2,
    // where plain division gives 1.
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<std::uint8_t>((sums[c] + count / 2) / count);
}

}  // namespace

Frame24 shrunkToFit(const Frame24& frame, int width, int height)
{
    // The smaller ratio fits both sides, and 1.0 stops enlargement: 1920x1080 into 160x120 gives
    // 1/12, so 160x90.
    const double scale = std::min({1.0, static_cast<double>(width) / frame.width(),
                                   static_cast<double>(height) / frame.height()});
    const int w = std::max(1, static_cast<int>(frame.width() * scale + 0.5));
    const int h = std::max(1, static_cast<int>(frame.height() * scale + 0.5));
    Frame24 small(w, h, Unwritten{});
    for (int y = 0; y < h; ++y) {
        const int y0 = y * frame.height() / h;
        // Each block starts where the last ended: 10 rows onto 4 give 0-2, 2-5, 5-7 and 7-10.
        const int y1 = std::max(y0 + 1, (y + 1) * frame.height() / h);
        std::uint8_t* row = small.scanLine(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * frame.width() / w;
            const int x1 = std::max(x0 + 1, (x + 1) * frame.width() / w);
            averageBlock(frame, x0, x1, y0, y1, row + 3 * x);
        }
    }
    return small;
}

std::vector<std::uint8_t> thumbnailJpeg(const Frame24& frame)
{
    const std::vector<unsigned char> bytes =
        encodeJpeg(shrunkToFit(frame, kThumbnailWidth, kThumbnailHeight), kThumbnailQuality);
    return {bytes.begin(), bytes.end()};
}

}  // namespace varnok
