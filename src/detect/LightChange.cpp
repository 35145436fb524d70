#include "detect/LightChange.h"

#include "detect/LightField.h"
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
constexpr double kWith = 0.3;     // shares of the watched pixels
constexpr double kAgainst = 0.1;
constexpr int kStill = 4;         // levels of noise: a pixel this close moved neither way
constexpr int kClipMargin = 5;    // levels from black or white that cannot move further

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

// Most of the picture moved the common way and hardly any of it the other:
// a lamp at one side leaves the far side as it was, someone in the picture
// goes against the light.
bool movedTogether(const Tally& t, int shift)
{
    if (std::abs(shift) < kLeastShift)
        return false;
    const auto from = t.all.begin();
    const auto zero = from + 255;
    const std::uint64_t up = std::accumulate(zero + 1 + kStill, t.all.end(), std::uint64_t{0});
    const std::uint64_t down = std::accumulate(from, zero - kStill, std::uint64_t{0});
    const std::uint64_t with = shift > 0 ? up + t.stillAtTop : down + t.stillAtBottom;
    const std::uint64_t against = shift > 0 ? down : up;
    const double watched = static_cast<double>(t.watched);
    return static_cast<double>(with) >= kWith * watched && static_cast<double>(against) <= kAgainst * watched;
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

// Each reference level as the light change made it.
std::array<double, 256> expectedLevels(const Tally& t)
{
    std::array<double, 256> levels = toneShift(t);
    for (int level = 0; level < 256; ++level)
        levels[level] += level;
    return levels;
}

// The current picture as it would be under the reference's light.
GreyPicture lightRemoved(const GreyPicture& reference, const GreyPicture& evened, const IgnoreMask& ignored,
                         const std::array<double, 256>& tone)
{
    GreyPicture out(reference.width(), reference.height(), kUnwritten);
    for (int y = 0; y < reference.height(); ++y) {
        const std::uint8_t* was = reference.scanLine(y);
        const std::uint8_t* is = evened.scanLine(y);
        std::uint8_t* to = out.scanLine(y);
        for (int x = 0; x < reference.width(); ++x) {
            const double level = isIgnored(ignored, x, y) ? was[x] : is[x] - tone[was[x]];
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
    // The spread of the light across the picture first, then what the change
    // did to each level once that is divided out.
    const LightField field = LightField::fitted(reference, current, ignored, expectedLevels(t));
    const GreyPicture evened = field.evenedOut(current);
    const GreyPicture corrected =
        lightRemoved(reference, evened, ignored, toneShift(tally(reference, evened, ignored)));
    return changeMeasures(referenceMean, PictureMean(corrected), differenceMean(corrected, reference));
}

bool isLightChange(const GreyPicture& reference, float referenceMean, const GreyPicture& current,
                   const IgnoreMask& ignored, std::int32_t scoreThreshold, std::int32_t productThreshold)
{
    const std::optional<ChangeMeasures> left = measuresWithoutLight(reference, referenceMean, current, ignored);
    return left && !isChange(*left, scoreThreshold, productThreshold);
}

}  // namespace varnok
