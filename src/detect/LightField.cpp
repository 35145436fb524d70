/*
 * Estimates how the light's gain varies over the picture and divides it out. Each current level is
 * set against the level expected for its reference, the ratios give a median gain per block, and a
 * quadratic surface is fitted to those medians twice, the second time without blocks far from the
 * first surface. The six terms are the only state a field keeps, and evening out evaluates them at
 * each pixel in the same -1 to 1 coordinates as the block centres.
 */
#include "detect/LightField.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace varnok {
namespace {

constexpr int kBlockColumns = 8;
constexpr int kBlockRows = 6;
constexpr double kLeastLevel = 24;  // darker levels say too little of a gain
constexpr int kTerms = 6;

using Terms = std::array<double, kTerms>;

double across(int at, int size)
{
    return (at + 0.5) / size * 2.0 - 1.0;
}

Terms basis(double x, double y)
{
    return {1.0, x, y, x * x, x * y, y * y};
}

struct Block {
    Terms basis{};
    std::vector<float> gains;
    double gain = 1.0;
    // Counts skipped pixels too, so that the number of gains against it tells how much of the
    // block was usable.
    std::size_t area = 0;
};

std::vector<Block> blockGains(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored,
                              const std::array<double, 256>& expected)
{
    const int width = reference.width();
    const int height = reference.height();
    std::vector<Block> blocks(kBlockColumns * kBlockRows);
    for (int y = 0; y < height; ++y) {
        const int row = y * kBlockRows / height;
        const std::uint8_t* was = reference.scanLine(y);
        const std::uint8_t* is = current.scanLine(y);
        const std::uint8_t* zones = ignored.empty() ? nullptr : ignored.row(y);
        for (int x = 0; x < width; ++x) {
            Block& block = blocks[row * kBlockColumns + x * kBlockColumns / width];
            ++block.area;
            // A current level of 255 may be clipped and its ratio too low, so it gives no gain.
            const double level = expected[was[x]];
            if ((zones && zones[x]) || level < kLeastLevel || is[x] >= 255)
                continue;
            block.gains.push_back(static_cast<float>(is[x] / level));
        }
    }
    for (int row = 0; row < kBlockRows; ++row)
        for (int column = 0; column < kBlockColumns; ++column) {
            Block& block = blocks[row * kBlockColumns + column];
            block.basis = basis((column + 0.5) / kBlockColumns * 2.0 - 1.0, (row + 0.5) / kBlockRows * 2.0 - 1.0);
            if (block.gains.empty())
                continue;
            auto middle = block.gains.begin() + static_cast<long>(block.gains.size() / 2);
            std::nth_element(block.gains.begin(), middle, block.gains.end());
            block.gain = *middle;
        }
    return blocks;
}

// Least squares of the gains of the blocks given, by Gaussian elimination.
std::optional<Terms> fit(const std::vector<const Block*>& blocks)
{
    if (blocks.size() < 2 * kTerms)
        return std::nullopt;
    double m[kTerms][kTerms + 1] = {};
    for (const Block* block : blocks)
        for (int i = 0; i < kTerms; ++i) {
            m[i][kTerms] += block->basis[i] * block->gain;
            for (int j = 0; j < kTerms; ++j)
                m[i][j] += block->basis[i] * block->basis[j];
        }
    // Gauss-Jordan: each pivot clears its column above and below, which leaves a diagonal system
    // without back substitution.
    for (int k = 0; k < kTerms; ++k) {
        int pivot = k;
        for (int i = k + 1; i < kTerms; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[pivot][k]))
                pivot = i;
        // The blocks' positions cannot settle all six terms, as when they fill just two columns
        // and x * x depends on 1 and x.
        if (std::fabs(m[pivot][k]) < 1e-9)
            return std::nullopt;
        std::swap(m[k], m[pivot]);
        for (int i = 0; i < kTerms; ++i) {
            if (i == k)
                continue;
            const double factor = m[i][k] / m[k][k];
            for (int j = k; j <= kTerms; ++j)
                m[i][j] -= factor * m[k][j];
        }
    }
    Terms terms{};
    for (int k = 0; k < kTerms; ++k)
        terms[k] = m[k][kTerms] / m[k][k];
    return terms;
}

double valueAt(const Terms& terms, const Terms& at)
{
    double value = 0;
    for (int i = 0; i < kTerms; ++i)
        value += terms[i] * at[i];
    return value;
}

}  // namespace

LightField LightField::fitted(const GreyPicture& reference, const GreyPicture& current, const IgnoreMask& ignored,
                              const std::array<double, 256>& expected)
{
    const std::vector<Block> blocks = blockGains(reference, current, ignored, expected);
    std::vector<const Block*> kept;
    // A quarter of the block must have given gains: 100 of 400 pixels pass, 99 do not. In a
    // picture under 8 wide or 6 high some blocks have area 0, and only the empty test keeps them
    // out.
    for (const Block& block : blocks)
        if (block.gains.size() * 4 >= block.area && !block.gains.empty())
            kept.push_back(&block);
    LightField field;
    const std::optional<Terms> first = fit(kept);
    if (!first)
        return field;
    std::vector<double> offs;
    for (const Block* block : kept)
        offs.push_back(std::fabs(block->gain - valueAt(*first, block->basis)));
    std::vector<double> sorted = offs;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    // 1.4826 turns a median absolute deviation into a standard deviation for normal noise. A
    // median of 0.02 gives a limit of about 0.089; one of 0.005 gives 0.022, raised to 0.03 so
    // that a very good fit does not reject ordinary blocks.
    const double limit = std::max(0.03, 3.0 * 1.4826 * sorted[sorted.size() / 2]);
    std::vector<const Block*> close;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (offs[i] <= limit)
            close.push_back(kept[i]);
    // With fewer than 12 close blocks the second fit fails and the first stands.
    field.terms_ = fit(close).value_or(*first);
    return field;
}

double LightField::at(double x, double y) const
{
    return valueAt(terms_, basis(x, y));
}

GreyPicture LightField::evenedOut(const GreyPicture& current) const
{
    const int width = current.width();
    const int height = current.height();
    GreyPicture out(width, height, kUnwritten);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* is = current.scanLine(y);
        std::uint8_t* to = out.scanLine(y);
        const double down = across(y, height);
        for (int x = 0; x < width; ++x) {
            // The surface can fall to zero or below towards the edges; the floor keeps the
            // division finite and positive.
            const double gain = std::max(0.05, at(across(x, width), down));
            to[x] = static_cast<std::uint8_t>(std::clamp(std::lround(is[x] / gain), 0L, 255L));
        }
    }
    return out;
}

}  // namespace varnok
