#include "detect/SmoothedGrey.h"

#include "detect/GreyRow.h"
#include "detect/RunningSum.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnok {

std::uint8_t greyLevel(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    // Exactly the double-then-single rule, in integers: the weighted sum is
    // T / 1000 with T = 299 R + 587 G + 114 B. Where T is a multiple of 1000
    // the double sum lies within 1e-13 of that integer and rounds onto it in
    // single precision; elsewhere it lies at least 0.001 from every integer,
    // far more than half a single-precision step below 256, so truncation
    // gives floor(T / 1000). The test over all colours holds this to the rule.
    return static_cast<std::uint8_t>((299u * red + 587u * green + 114u * blue) / 1000u);
}

namespace {

// The per-pixel passes, each also built for AVX2 and picked at load time on
// processors that have it; the results are the same integers either way.
#define VARNOK_PIXEL_PASS __attribute__((target_clones("avx2", "default")))

GreyPicture greyLevels(const Frame24& frame)
{
    GreyPicture grey(frame.width(), frame.height(), kUnwritten);
    for (int y = 0; y < frame.height(); ++y)
        greyRow(frame.scanLine(y), grey.scanLine(y), frame.width());
    return grey;
}

// Copies levels of rows [top, top + rows) and columns [left, right) into the
// grid, a column at a time.
void fillGridPlain(const GreyPicture& grey, ColumnGrid& grid, int top, int rows, int left, int right)
{
    const int width = grey.width();
    const std::uint8_t* band = grey.scanLine(top);
    for (int x = left; x < right; ++x) {
        std::int32_t* __restrict column = &grid.at(x, top);
        for (int row = 0; row < rows; ++row)
            column[row] = band[row * width + x];
    }
}

#if defined(__SSE2__)
// Turns 16 rows of 8 levels into 8 columns of 16 (a byte transpose), widens
// them to 32 bits and stores each column's 16 values as one run.
void fillGridBlock(const std::uint8_t* band, int width, std::int32_t* firstColumn, std::size_t columnStep)
{
    __m128i r[16];
    for (int row = 0; row < 16; ++row)
        r[row] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(band + static_cast<std::size_t>(row) * width));
    __m128i pairs[8];  // rows 2i and 2i + 1, byte by byte
    for (int i = 0; i < 8; ++i)
        pairs[i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    __m128i quads[8];  // rows 4i to 4i + 3: columns 0-3, then columns 4-7
    for (int i = 0; i < 4; ++i) {
        quads[2 * i] = _mm_unpacklo_epi16(pairs[2 * i], pairs[2 * i + 1]);
        quads[2 * i + 1] = _mm_unpackhi_epi16(pairs[2 * i], pairs[2 * i + 1]);
    }
    __m128i octs[8];  // rows 8h to 8h + 7 of two columns each
    for (int h = 0; h < 2; ++h) {
        for (int half = 0; half < 2; ++half) {
            const __m128i upper = quads[4 * h + half];
            const __m128i lower = quads[4 * h + 2 + half];
            octs[4 * h + 2 * half] = _mm_unpacklo_epi32(upper, lower);
            octs[4 * h + 2 * half + 1] = _mm_unpackhi_epi32(upper, lower);
        }
    }
    const __m128i zero = _mm_setzero_si128();
    for (int pair = 0; pair < 4; ++pair) {
        for (int second = 0; second < 2; ++second) {
            const __m128i column = second ? _mm_unpackhi_epi64(octs[pair], octs[4 + pair])
                                          : _mm_unpacklo_epi64(octs[pair], octs[4 + pair]);
            const __m128i low = _mm_unpacklo_epi8(column, zero);
            const __m128i high = _mm_unpackhi_epi8(column, zero);
            auto* out = reinterpret_cast<__m128i*>(firstColumn + (2 * pair + second) * columnStep);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
        }
    }
}
#endif

// Copies the row-major levels of the part of the picture that fits into the
// column-major grid, in bands of 16 rows, so that each column is written 64
// bytes at a time; whole blocks of 16 rows by 8 columns go through a byte
// transpose.
void fillGrid(const GreyPicture& grey, ColumnGrid& grid)
{
    constexpr int kBand = 16;
    const int width = std::min(grey.width(), ColumnGrid::kWidth);
    const int height = std::min(grey.height(), ColumnGrid::kHeight);
    for (int top = 0; top < height; top += kBand) {
        const int rows = std::min(height - top, kBand);
        int x = 0;
#if defined(__SSE2__)
        if (rows == kBand) {
            const std::uint8_t* band = grey.scanLine(top);
            for (; x + 8 <= width; x += 8)
                fillGridBlock(band + x, grey.width(), &grid.at(x, top), ColumnGrid::kHeight);
        }
#endif
        fillGridPlain(grey, grid, top, rows, x, width);
    }
}

// The clamped 3 x 3 mean, from sums of three rows, then three columns.
VARNOK_PIXEL_PASS GreyPicture smoothed(const GreyPicture& grey)
{
    const int width = grey.width();
    const int height = grey.height();
    GreyPicture out(width, height, kUnwritten);
    std::vector<std::uint16_t> threeRows(static_cast<std::size_t>(width) + 2);
    std::uint16_t* __restrict sums = threeRows.data() + 1;  // sums[-1] and sums[width] repeat the edges
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* __restrict above = grey.scanLine(std::max(0, y - 1));
        const std::uint8_t* __restrict row = grey.scanLine(y);
        const std::uint8_t* __restrict below = grey.scanLine(std::min(height - 1, y + 1));
        for (int x = 0; x < width; ++x)
            sums[x] = static_cast<std::uint16_t>(above[x] + row[x] + below[x]);
        sums[-1] = sums[0];
        sums[width] = sums[width - 1];
        std::uint8_t* __restrict target = out.scanLine(y);
        for (int x = 0; x < width; ++x)
            target[x] = static_cast<std::uint8_t>((sums[x - 1] + sums[x] + sums[x + 1]) / 9u);
    }
    return out;
}

VARNOK_PIXEL_PASS void absoluteDifference(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
                                          std::uint8_t* __restrict out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(a[i] > b[i] ? a[i] - b[i] : b[i] - a[i]);
}

// The mean of `count` levels from their running sum.
float meanOf(float sum, std::size_t count)
{
    return static_cast<float>(static_cast<long double>(sum) / static_cast<long double>(count));
}

}  // namespace

GreyPicture MakeSmoothedGrey(const Frame24& frame, ColumnGrid& grid)
{
    if (frame.empty())
        throw std::invalid_argument("an empty frame has no grey picture");
    const GreyPicture grey = greyLevels(frame);
    fillGrid(grey, grid);
    return smoothed(grey);
}

float PictureMean(const GreyPicture& picture)
{
    return meanOf(runningSum(picture.pixels().data(), picture.pixels().size()), picture.pixels().size());
}

Difference differenceOf(const GreyPicture& current, const GreyPicture& reference)
{
    if (current.width() != reference.width() || current.height() != reference.height())
        throw std::invalid_argument("pictures of different sizes");
    const int width = current.width();
    const int height = current.height();
    // A band of rows at a time: its difference is made, summed and spread
    // while it is in the nearest cache.
    constexpr int kBandBytes = 16 * 1024;
    const int bandRows = std::max(1, kBandBytes / std::max(1, width));
    PictureBytes band(static_cast<std::size_t>(bandRows) * width);
    Difference difference{Frame24(width, height, kUnwritten), 0.0f};
    // A 24-bit picture of more than 2 MB would only push the next frame out
    // of the caches; nothing reads it before the next tick.
    constexpr std::size_t kCachedBytes = 2 << 20;
    const Store store = difference.shown.bits().size() > kCachedBytes ? Store::streamed : Store::cached;
    float sum = 0.0f;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const std::size_t count = static_cast<std::size_t>(rows) * width;
        absoluteDifference(current.scanLine(top), reference.scanLine(top), band.data(), count);
        sum = runningSum(band.data(), count, sum);
        for (int row = 0; row < rows; ++row)
            spreadGreyRow(band.data() + static_cast<std::size_t>(row) * width, difference.shown.scanLine(top + row),
                          width, store);
    }
    difference.mean = meanOf(sum, static_cast<std::size_t>(width) * height);
    return difference;
}

}  // namespace varnok
