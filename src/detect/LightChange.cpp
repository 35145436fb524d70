#include "detect/LightChange.h"

#include "detect/SmoothedGrey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace varnok {
namespace {

constexpr int kDiffs = 511;       // current - reference: -255 to 255
constexpr int kBinShift = 3;      // reference levels in bins of 8
constexpr int kBins = 256 >> kBinShift;
constexpr int kLeastShift = 2;    // levels: below it nothing moved together
constexpr double kTogether = 0.8;
constexpr int kClipMargin = 5;    // levels from black or white that cannot move further
constexpr int kBlockColumns = 8;  // blocks for the slope across the picture
constexpr int kBlockRows = 6;

using Counts = std::array<std::uint64_t, kDiffs>;

struct Tally {
    std::vector<Counts> byBin = std::vector<Counts>(kBins, Counts{});  // differences by the reference's level
    Counts all{};
    std::uint64_t watched = 0;
    std::uint64_t stillAtTop = 0;     // unchanged and already near white
    std::uint64_t stillAtBottom = 0;  // unchanged and already near black
};

bool isIgnored(const IgnoreMask& ignored, int x, int y)
{
    return !ignored.empty() && ignored.row(y)[x] != 0;
}

Tally tally(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored)
{
    Tally t;
    for (int y = 0; y < reference.height(); ++y) {
        const std::uint8_t* was = reference.scanLine(y);
        const std::uint8_t* is = current.scanLine(y);
        for (int x = 0; x < reference.width(); ++x) {
            if (isIgnored(ignored, x, y))
                continue;
            const int d = is[x] - was[x];
            ++t.byBin[was[x] >> kBinShift][d + 255];
            ++t.all[d + 255];
            ++t.watched;
            if (d == 0 && was[x] >= 255 - kClipMargin)
                ++t.stillAtTop;
            if (d == 0 && was[x] <= kClipMargin)
                ++t.stillAtBottom;
        }
    }
    return t;
}

std::uint64_t total(const Counts& counts)
{
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
}

int median(const Counts& counts, std::uint64_t count)
{
    const std::uint64_t half = (count + 1) / 2;
    std::uint64_t seen = 0;
    for (int i = 0; i < kDiffs; ++i) {
        seen += counts[i];
        if (seen >= half)
            return i - 255;
    }
    return 0;
}

bool movedTogether(const Tally& t, int shift)
{
    if (std::abs(shift) < kLeastShift)
        return false;
    const auto from = t.all.begin();
    const std::uint64_t with = shift > 0 ? std::accumulate(from + 256, t.all.end(), t.stillAtTop)
                                         : std::accumulate(from, from + 255, t.stillAtBottom);
    return static_cast<double>(with) >= kTogether * static_cast<double>(t.watched);
}

struct Point {
    double level;
    double value;
    double weight;
};

// Light keeps the order of levels: pools neighbours that would reverse it,
// so that a bin taken over by a person cannot bend the curve.
std::vector<Point> ordered(const std::vector<Point>& points)
{
    std::vector<Point> pools;
    for (const Point& p : points) {
        pools.push_back(p);
        while (pools.size() > 1 && pools[pools.size() - 2].value > pools.back().value) {
            const Point top = pools.back();
            pools.pop_back();
            Point& below = pools.back();
            const double weight = below.weight + top.weight;
            below.level = (below.level * below.weight + top.level * top.weight) / weight;
            below.value = (below.value * below.weight + top.value * top.weight) / weight;
            below.weight = weight;
        }
    }
    return pools;
}

// The light's shift at each reference level: each bin's median difference,
// kept in order, straight between bins, flat past the outer ones.
std::array<double, 256> toneShift(const Tally& t)
{
    const std::uint64_t least = std::max<std::uint64_t>(1, t.watched / 1000);
    std::vector<Point> points;
    for (int bin = 0; bin < kBins; ++bin) {
        const std::uint64_t count = total(t.byBin[bin]);
        if (count < least)
            continue;
        const double centre = bin * (1 << kBinShift) + ((1 << kBinShift) - 1) / 2.0;
        points.push_back({centre, centre + median(t.byBin[bin], count), static_cast<double>(count)});
    }
    const std::vector<Point> curve = ordered(points);
    std::array<double, 256> shift{};
    if (curve.empty())
        return shift;
    std::size_t next = 0;
    for (int level = 0; level < 256; ++level) {
        while (next < curve.size() && curve[next].level < level)
            ++next;
        double value = 0;
        if (next == 0)
            value = curve.front().value - curve.front().level;
        else if (next == curve.size())
            value = curve.back().value - curve.back().level;
        else {
            const Point& a = curve[next - 1];
            const Point& b = curve[next];
            const double along = (level - a.level) / (b.level - a.level);
            value = (a.value - a.level) + along * ((b.value - b.level) - (a.value - a.level));
        }
        shift[level] = value;
    }
    return shift;
}

struct Plane {
    double a = 0, b = 0, c = 0;
    double at(double x, double y) const { return a + b * x + c * y; }
};

struct Block {
    double x = 0, y = 0;  // centre, -1 to 1 across the picture
    double sum = 0;
    std::uint64_t count = 0;
    std::uint64_t area = 0;
    double mean() const { return sum / static_cast<double>(count); }
};

double across(int at, int size)
{
    return (at + 0.5) / size * 2.0 - 1.0;
}

// Least squares over the blocks kept, weighted by their watched pixels.
std::optional<Plane> fitPlane(const std::vector<const Block*>& kept)
{
    if (kept.size() < 3)
        return std::nullopt;
    double m[3][3] = {};
    double v[3] = {};
    for (const Block* block : kept) {
        const double w = static_cast<double>(block->count);
        const double f[3] = {1.0, block->x, block->y};
        for (int i = 0; i < 3; ++i) {
            v[i] += w * f[i] * block->mean();
            for (int j = 0; j < 3; ++j)
                m[i][j] += w * f[i] * f[j];
        }
    }
    const auto det = [](const double (&a)[3][3]) {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = det(m);
    if (std::fabs(whole) < 1e-9)
        return std::nullopt;
    double solved[3];
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                replaced[i][j] = j == k ? v[i] : m[i][j];
        solved[k] = det(replaced) / whole;
    }
    return Plane{solved[0], solved[1], solved[2]};
}

// The blocks far off the first fit are left out of the second: they hold
// what moved, not the light.
Plane slopeOf(const std::vector<Block>& blocks)
{
    std::vector<const Block*> kept;
    for (const Block& block : blocks)
        if (block.count * 4 >= block.area && block.count > 0)
            kept.push_back(&block);
    const std::optional<Plane> first = fitPlane(kept);
    if (!first)
        return {};
    std::vector<double> offs;
    for (const Block* block : kept)
        offs.push_back(std::fabs(block->mean() - first->at(block->x, block->y)));
    std::vector<double> sorted = offs;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double limit = std::max(3.0, 3.0 * 1.4826 * sorted[sorted.size() / 2]);
    std::vector<const Block*> close;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (offs[i] <= limit)
            close.push_back(kept[i]);
    return fitPlane(close).value_or(*first);
}

Plane slopeAfterTone(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored,
                     const std::array<double, 256>& tone)
{
    const int width = reference.width();
    const int height = reference.height();
    std::vector<Block> blocks(kBlockColumns * kBlockRows);
    for (int y = 0; y < height; ++y) {
        const int row = y * kBlockRows / height;
        const std::uint8_t* was = reference.scanLine(y);
        const std::uint8_t* is = current.scanLine(y);
        for (int x = 0; x < width; ++x) {
            Block& block = blocks[row * kBlockColumns + x * kBlockColumns / width];
            ++block.area;
            if (isIgnored(ignored, x, y))
                continue;
            block.sum += is[x] - was[x] - tone[was[x]];
            ++block.count;
        }
    }
    for (int row = 0; row < kBlockRows; ++row)
        for (int column = 0; column < kBlockColumns; ++column) {
            Block& block = blocks[row * kBlockColumns + column];
            block.x = (column + 0.5) / kBlockColumns * 2.0 - 1.0;
            block.y = (row + 0.5) / kBlockRows * 2.0 - 1.0;
        }
    return slopeOf(blocks);
}

// The current picture as it would be under the reference's light.
GreyPicture lightRemoved(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored,
                         const std::array<double, 256>& tone, const Plane& slope)
{
    const int width = reference.width();
    const int height = reference.height();
    GreyPicture out(width, height, kUnwritten);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* was = reference.scanLine(y);
        const std::uint8_t* is = current.scanLine(y);
        std::uint8_t* to = out.scanLine(y);
        const double down = across(y, height);
        for (int x = 0; x < width; ++x) {
            if (isIgnored(ignored, x, y)) {
                to[x] = was[x];
                continue;
            }
            const double level = is[x] - tone[was[x]] - slope.at(across(x, width), down);
            to[x] = static_cast<std::uint8_t>(std::clamp(std::lround(level), 0L, 255L));
        }
    }
    return out;
}

}  // namespace

std::optional<ChangeMeasures> measuresWithoutLight(const GreyPicture& reference, float referenceMean,
                                                   const GreyPicture& current, const IgnoreMask& ignored)
{
    if (current.width() != reference.width() || current.height() != reference.height() ||
        (!ignored.empty() && (ignored.width() != reference.width() || ignored.height() != reference.height())))
        throw std::invalid_argument("zones and pictures of different sizes");
    const Tally t = tally(reference, current, ignored);
    if (t.watched == 0 || !movedTogether(t, median(t.all, t.watched)))
        return std::nullopt;
    const std::array<double, 256> tone = toneShift(t);
    const Plane slope = slopeAfterTone(reference, current, ignored, tone);
    const GreyPicture corrected = lightRemoved(reference, current, ignored, tone, slope);
    return changeMeasures(referenceMean, PictureMean(corrected), differenceOf(corrected, reference).mean);
}

bool isLightChange(const GreyPicture& reference, float referenceMean, const GreyPicture& current,
                   const IgnoreMask& ignored, std::int32_t scoreThreshold, std::int32_t productThreshold)
{
    const std::optional<ChangeMeasures> left = measuresWithoutLight(reference, referenceMean, current, ignored);
    return left && !isChange(*left, scoreThreshold, productThreshold);
}

}  // namespace varnok
