// The fast running sum against the plain one, bit for bit.
#include "detect/RunningSum.h"
#include "detect/SmoothedGrey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace varnok::test {
namespace {

float plainSum(const std::vector<std::uint8_t>& levels)
{
    float sum = 0;
    for (std::uint8_t level : levels)
        sum += static_cast<float>(level);
    return sum;
}

void expectSameSum(const std::vector<std::uint8_t>& levels, const std::string& what)
{
    const float fast = runningSum(levels.data(), levels.size());
    const float plain = plainSum(levels);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(plain))
        << what << ": " << fast << " against " << plain;
    // The same, a part of an odd length at a time, as a picture is summed a
    // band of rows at a time.
    constexpr std::size_t kPart = 1921;
    float inParts = 0;
    for (std::size_t at = 0; at < levels.size(); at += kPart)
        inParts = runningSum(levels.data() + at, std::min(kPart, levels.size() - at), inParts);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(inParts), std::bit_cast<std::uint32_t>(plain)) << what << ", in parts";
}

TEST(RunningSum, EveryUniformLevelAtTheUsualSizes)
{
    for (int level = 0; level < 256; ++level)
        for (std::size_t count : {1u, 255u, 256u, 257u, 76800u, 307200u, 321u * 240u, 643u * 477u})
            expectSameSum(std::vector<std::uint8_t>(count, static_cast<std::uint8_t>(level)),
                          "level " + std::to_string(level) + " x " + std::to_string(count));
}

TEST(RunningSum, RandomPicturesOfManyKinds)
{
    std::mt19937 random(2026);
    struct Kind {
        int low, high;  // levels drawn from [low, high]
    };
    int pictures = 0;
    for (const Kind kind : {Kind{0, 255}, Kind{250, 255}, Kind{0, 3}, Kind{100, 140}, Kind{127, 129}, Kind{0, 40}}) {
        for (std::size_t count : {1u, 643u * 477u, 640u * 480u, 1280u * 720u, 1920u * 1080u}) {
            std::uniform_int_distribution<int> levels(kind.low, kind.high);
            std::vector<std::uint8_t> picture(count);
            for (auto& level : picture)
                level = static_cast<std::uint8_t>(levels(random));
            expectSameSum(picture, std::to_string(kind.low) + "-" + std::to_string(kind.high) + " x " +
                                       std::to_string(count));
            ++pictures;
        }
    }
    EXPECT_EQ(pictures, 30);
}

TEST(RunningSum, ScenesWithEdgesAndTwelveMegapixels)
{
    // Bright and dark areas, so that ties and carries over powers of two
    // come in runs: 4000 x 3000 reaches sums near 2^31.
    std::vector<std::uint8_t> picture(4000u * 3000u);
    std::minstd_rand grain(5);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const std::size_t x = i % 4000;
        const std::size_t y = i / 4000;
        const int base = (x / 500 + y / 375) % 2 ? 230 : 20;
        picture[i] = static_cast<std::uint8_t>(base + static_cast<int>(grain() % 25));
    }
    expectSameSum(picture, "4000 x 3000 scene");
    std::vector<std::uint8_t> white(4000u * 3000u, 255);
    expectSameSum(white, "4000 x 3000 white");
}

TEST(RunningSum, TheWhitePictureMeansWhatTheRunningSumSays)
{
    GreyPicture white(320, 240);
    std::fill(white.pixels().begin(), white.pixels().end(), std::uint8_t{255});
    EXPECT_FLOAT_EQ(PictureMean(white), 255.143280f);
}

}  // namespace
}  // namespace varnok::test
