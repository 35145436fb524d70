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

// Copies levels of `rows` rows from row `top` of the picture, columns [left,
// right), into the grid, a column at a time; `band` holds those rows,
// `width` bytes apart.
void fillGridPlain(const std::uint8_t* band, int width, int top, int rows, int left, int right, ColumnGrid& grid)
{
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

// The grid's part of a band of up to 16 rows from row `top`, which is a
// multiple of 16: each column is written 64 bytes at a time, and whole
// blocks of 16 rows by 8 columns go through a byte transpose.
void fillGrid(const std::uint8_t* band, int width, int top, int rows, ColumnGrid& grid)
{
    if (top >= ColumnGrid::kHeight)
        return;
    rows = std::min(rows, ColumnGrid::kHeight - top);
    const int columns = std::min(width, ColumnGrid::kWidth);
    int x = 0;
#if defined(__SSE2__)
    if (rows == 16) {
        for (; x + 8 <= columns; x += 8)
            fillGridBlock(band + x, width, &grid.at(x, top), ColumnGrid::kHeight);
    }
#endif
    fillGridPlain(band, width, top, rows, x, columns, grid);
}

// One row of the clamped 3 x 3 mean, from sums of three rows, then three
// columns; `sums` has room for width + 2.
VARNOK_PIXEL_PASS void smoothRow(const std::uint8_t* __restrict above, const std::uint8_t* __restrict row,
                                 const std::uint8_t* __restrict below, std::uint8_t* __restrict out, int width,
                                 std::uint16_t* __restrict sums)
{
    std::uint16_t* __restrict inner = sums + 1;  // inner[-1] and inner[width] repeat the edges
    for (int x = 0; x < width; ++x)
        inner[x] = static_cast<std::uint16_t>(above[x] + row[x] + below[x]);
    inner[-1] = inner[0];
    inner[width] = inner[width - 1];
    // A sum s of nine levels is at most 2295, and for such s, s / 9 is
    // (s * 7282) >> 16 exactly: a multiply the 16-bit lanes have.
    for (int x = 0; x < width; ++x) {
        const auto nine = static_cast<std::uint16_t>(inner[x - 1] + inner[x] + inner[x + 1]);
        out[x] = static_cast<std::uint8_t>((static_cast<std::uint32_t>(nine) * 7282u) >> 16);
    }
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
    const int width = frame.width();
    const int height = frame.height();
    GreyPicture out(width, height, kUnwritten);
    // A band of 16 rows at a time, while its grey levels are in the nearest
    // cache: slot 0 holds the row above the band, slots 1 to 16 the band,
    // the next the row below (at the picture's edges the edge row again).
    constexpr int kBand = 16;
    PictureBytes levels(static_cast<std::size_t>(kBand + 2) * width);
    std::vector<std::uint16_t> sums(static_cast<std::size_t>(width) + 2);
    const auto slot = [&](int index) { return levels.data() + static_cast<std::size_t>(index) * width; };
    greyRow(frame.scanLine(0), slot(1), width);
    std::copy_n(slot(1), width, slot(0));
    for (int top = 0; top < height; top += kBand) {
        const int rows = std::min(kBand, height - top);
        for (int row = 1; row < rows; ++row)
            greyRow(frame.scanLine(top + row), slot(1 + row), width);
        if (top + rows < height)
            greyRow(frame.scanLine(top + rows), slot(rows + 1), width);
        else
            std::copy_n(slot(rows), width, slot(rows + 1));
        fillGrid(slot(1), width, top, rows, grid);
        for (int row = 0; row < rows; ++row)
            smoothRow(slot(row), slot(row + 1), slot(row + 2), out.scanLine(top + row), width, sums.data());
        // The next band's row above and first row.
        std::copy_n(slot(rows), width, slot(0));
        std::copy_n(slot(rows + 1), width, slot(1));
    }
    return out;
}

float PictureMean(const GreyPicture& picture)
{
    return meanOf(runningSum(picture.pixels().data(), picture.pixels().size()), picture.pixels().size());
}

namespace {

// |current - reference| a band of rows at a time, summed while the band is
// in the nearest cache; `eachBand(levels, top, rows)` does whatever else the
// band is wanted for meanwhile. Returns the mean, as PictureMean() of the
// whole difference would give it.
template <typename EachBand>
float bandedDifference(const GreyPicture& current, const GreyPicture& reference, EachBand eachBand)
{
    if (current.width() != reference.width() || current.height() != reference.height())
        throw std::invalid_argument("pictures of different sizes");
    const int width = current.width();
    const int height = current.height();
    constexpr int kBandBytes = 16 * 1024;
    const int bandRows = std::max(1, kBandBytes / std::max(1, width));
    PictureBytes band(static_cast<std::size_t>(bandRows) * width);
    float sum = 0.0f;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const std::size_t count = static_cast<std::size_t>(rows) * width;
        absoluteDifference(current.scanLine(top), reference.scanLine(top), band.data(), count);
        sum = runningSum(band.data(), count, sum);
        eachBand(band.data(), top, rows);
    }
    return meanOf(sum, static_cast<std::size_t>(width) * height);
}

}  // namespace

Difference differenceOf(const GreyPicture& current, const GreyPicture& reference)
{
    const int width = current.width();
    Difference difference{Frame24(width, current.height(), kUnwritten), 0.0f};
    // A 24-bit picture of more than 2 MB would only push the next frame out
    // of the caches; nothing reads it before the next tick.
    constexpr std::size_t kCachedBytes = 2 << 20;
    const Store store = difference.shown.bits().size() > kCachedBytes ? Store::streamed : Store::cached;
    difference.mean = bandedDifference(current, reference, [&](const std::uint8_t* levels, int top, int rows) {
        for (int row = 0; row < rows; ++row)
            spreadGreyRow(levels + static_cast<std::size_t>(row) * width, difference.shown.scanLine(top + row), width,
                          store);
    });
    return difference;
}

float differenceMean(const GreyPicture& current, const GreyPicture& reference)
{
    return bandedDifference(current, reference, [](const std::uint8_t*, int, int) {});
}

}  // namespace varnok
