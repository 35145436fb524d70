/*
 * Checks the way from a colour frame to grey: the level of one colour, the mean over nine
 * neighbours, the unsmoothed copy kept in a ColumnGrid, and the mean and difference of grey
 * pictures. MakeSmoothedGrey returns the smoothed picture and fills the grid passed to it in the
 * same call, so one group of tests reads its result and another reads the grid. Expected values
 * come from plain loops written here or from sums worked by hand. The random pictures use fixed
 * seeds, so a failure repeats.
 */
#include "detect/SmoothedGrey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

namespace varnok::test {
namespace {

// The grey rule as written: double products summed red, green, blue, the
// sum rounded to single precision, then truncated.
int greyByRule(int blue, int green, int red)
{
    // For red 30, green 20, blue 10 the sum is 8.97 + 11.74 + 1.14 = 21.85, so the level is 21.
    // The step to float matters when the double sum lands a hair below a whole number: just under
    // 255 rounds to 255.0f, where truncating the double would give 254.
    const double sum = red * 0.299 + green * 0.587 + blue * 0.114;
    return static_cast<int>(std::trunc(static_cast<float>(sum)));
}

TEST(GreyLevel, FollowsTheRuleForEveryColour)
{
    long mismatches = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b)
                mismatches += greyLevel(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                                        static_cast<std::uint8_t>(r)) != greyByRule(b, g, r);
    EXPECT_EQ(mismatches, 0);
}

TEST(GreyLevel, NamedColours)
{
    struct Case {
        int b, g, r, grey;
    };
    const Case cases[] = {{0, 0, 255, 76},   {0, 255, 0, 149},  {255, 0, 0, 29},   {255, 255, 255, 255},
                          {10, 20, 30, 21},  {200, 100, 50, 96}, {1, 1, 1, 1},      {128, 128, 128, 128},
                          {0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(greyLevel(static_cast<std::uint8_t>(c.b), static_cast<std::uint8_t>(c.g),
                            static_cast<std::uint8_t>(c.r)),
                  c.grey)
            << c.b << "," << c.g << "," << c.r;
    // The weights add up to 1, so three equal bytes must come back as their own level. greyFrame
    // depends on this when it writes a level into all three bytes.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(greyLevel(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v)),
                  v);
}

// A frame whose pixel (x, y) is the pure grey levels[y][x].
Frame24 greyFrame(const std::vector<std::vector<int>>& levels)
{
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first.
    Frame24 frame(static_cast<int>(levels[0].size()), static_cast<int>(levels.size()));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            std::fill_n(frame.scanLine(y) + 3 * x, 3, static_cast<std::uint8_t>(levels[y][x]));
    return frame;
}

TEST(Smoothing, InteriorIsTheTruncatedMeanOfNine)
{
    struct Case {
        std::vector<std::vector<int>> levels;
        int centre;
    };
    // The sums are 45, 44, 2295 and 17. Rounding to nearest would turn 44 / 9 into 5 and 17 / 9
    // into 2, so those two cases pin the truncation.
    const Case cases[] = {
        {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 5},
        {{{4, 5, 5}, {5, 5, 5}, {5, 5, 5}}, 4},  // 44 / 9
        {{{255, 255, 255}, {255, 255, 255}, {255, 255, 255}}, 255},
        {{{0, 0, 0}, {0, 17, 0}, {0, 0, 0}}, 1},
    };
    for (const Case& c : cases) {
        ColumnGrid grid;
        EXPECT_EQ(MakeSmoothedGrey(greyFrame(c.levels), grid).scanLine(1)[1], c.centre);
    }
}

TEST(Smoothing, EdgesRepeatTheirPixels)
{
    ColumnGrid grid;
    // Pixel 0 averages 9, 9, 0 in each of three equal rows; pixel 1 averages 9, 0, 0.
    const GreyPicture out = MakeSmoothedGrey(greyFrame({{9, 0}}), grid);
    // Three equal rows give 3 * (9 + 9 + 0) = 54, and 54 / 9 = 6; pixel 1 gives 27 / 9 = 3. If
    // pixels outside counted as zero, both would be 1.
    EXPECT_EQ(out.scanLine(0)[0], 6);
    EXPECT_EQ(out.scanLine(0)[1], 3);

    const GreyPicture one = MakeSmoothedGrey(greyFrame({{200}}), grid);
    EXPECT_EQ(one.scanLine(0)[0], 200) << "a single pixel is its own neighbourhood";
}

TEST(Smoothing, PicturesOfAnySizeAreTheClampedMeanOfNineEverywhere)
{
    std::minstd_rand random(3);
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{5, 2}, std::pair{33, 15}, std::pair{17, 16},
                                        std::pair{9, 17}, std::pair{40, 33}, std::pair{643, 481},
                                        std::pair{1920, 1080}}) {
        std::vector<std::vector<int>> levels(static_cast<std::size_t>(height), std::vector<int>(width));
        for (auto& row : levels)
            for (int& level : row)
                level = static_cast<int>(random() % 256);
        ColumnGrid grid;
        const GreyPicture out = MakeSmoothedGrey(greyFrame(levels), grid);
        // Coordinates outside the picture are pulled back to the nearest edge pixel, so at(-1, y)
        // is at(0, y) and at(width, y) is at(width - 1, y).
        const auto at = [&](int x, int y) {
            return levels[static_cast<std::size_t>(std::clamp(y, 0, height - 1))]
                         [static_cast<std::size_t>(std::clamp(x, 0, width - 1))];
        };
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += at(x + dx, y + dy);
                wrong += out.scanLine(y)[x] != sum / 9;
            }
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
}

TEST(Smoothing, ResultDoesNotDependOnWhatTheGridHeldBefore)
{
    Frame24 small = greyFrame({{10, 20, 30}, {40, 50, 60}});
    ColumnGrid fresh;
    ColumnGrid used;
    // At 640 x 480 this frame covers the whole grid, so `used` is full of 255 when the small frame
    // arrives. Smoothing that read cells beyond the 3 x 2 picture would give brighter edges than
    // with the fresh grid.
    Frame24 bright(640, 480);
    for (int y = 0; y < 480; ++y)
        std::fill_n(bright.scanLine(y), 3 * 640, 255);
    MakeSmoothedGrey(bright, used);
    EXPECT_EQ(MakeSmoothedGrey(small, used), MakeSmoothedGrey(small, fresh));
}

TEST(GreyGrid, HoldsTheUnsmoothedLevelsColumnByColumn)
{
    ColumnGrid grid;
    MakeSmoothedGrey(greyFrame({{10, 20, 30}, {40, 50, 60}}), grid);
    // Pixel (x, y) sits at x * 480 + y, whatever the frame's height. So 2 * 480 + 1 = 961 is pixel
    // (2, 1), level 60, and column 3 is the first one past this frame.
    EXPECT_EQ(grid.cells()[0 * 480 + 0], 10);
    EXPECT_EQ(grid.cells()[0 * 480 + 1], 40);
    EXPECT_EQ(grid.cells()[2 * 480 + 1], 60);
    EXPECT_EQ(grid.cells()[3 * 480 + 0], 0) << "outside the frame";
}

TEST(GreyGrid, SmallerFrameLeavesTheRestAndAFullFrameRewritesEverything)
{
    ColumnGrid grid;
    Frame24 full(640, 480);
    // The levels run from 1 to 250 and never reach 0, so a zero in the grid would be a cell the
    // full frame did not write.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            std::fill_n(full.scanLine(y) + 3 * x, 3, static_cast<std::uint8_t>(1 + (x + y) % 250));
    MakeSmoothedGrey(full, grid);
    EXPECT_EQ(std::count(grid.cells().begin(), grid.cells().end(), 0), 0);
    EXPECT_EQ(grid.at(639, 479), 1 + (639 + 479) % 250);

    MakeSmoothedGrey(greyFrame({{7, 7}, {7, 7}}), grid);
    EXPECT_EQ(grid.at(1, 1), 7);
    EXPECT_EQ(grid.at(2, 0), 1 + 2 % 250) << "the earlier frame's value stays";
    EXPECT_EQ(grid.at(639, 479), 1 + (639 + 479) % 250);
}

TEST(GreyGrid, ALargerFrameLeavesItsTopLeftCornerAndNothingElse)
{
    ColumnGrid grid;
    Frame24 hd(1280, 720);
    // The factor 3 makes a swap of x and y show: cell (0, 479) holds 1 + 1437 % 250 = 188, while
    // pixel (479, 0) has 230.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            std::fill_n(hd.scanLine(y) + 3 * x, 3, static_cast<std::uint8_t>(1 + (x + 3 * y) % 250));
    const GreyPicture out = MakeSmoothedGrey(hd, grid);
    EXPECT_EQ(out.width(), 1280);
    EXPECT_EQ(out.height(), 720);
    EXPECT_EQ(grid.cells().size(), 640u * 480u);
    EXPECT_EQ(grid.at(0, 479), 1 + (3 * 479) % 250);
    EXPECT_EQ(grid.at(639, 0), 1 + 639 % 250);
    EXPECT_EQ(grid.at(639, 479), 1 + (639 + 3 * 479) % 250);
}

GreyPicture filled(int width, int height, std::uint8_t level)
{
    GreyPicture picture(width, height);
    std::fill(picture.pixels().begin(), picture.pixels().end(), level);
    return picture;
}

TEST(PictureMean, SingleSumsLoseExactnessPast2To24)
{
    // 76800 pixels of 255 add up to 19584000, past 2^24 = 16777216, where single precision holds
    // only even numbers. A step of 255 then falls midway between two of them and rounds to the
    // even mantissa: once down to 254, then up to 256 for the last 11005 pixels. The sum ends
    // 11004 too high, and 11004 / 76800 = 0.14328. An exact integer sum would fail here.
    EXPECT_NEAR(PictureMean(filled(320, 240, 255)), 255.14328, 5e-6);
    // Levels of 128 sum to 9830400, below 2^24; levels of 250 pass it, but their even steps stay
    // exact.
    EXPECT_EQ(PictureMean(filled(320, 240, 128)), 128.0f);
    EXPECT_EQ(PictureMean(filled(320, 240, 250)), 250.0f);
}

TEST(PictureMean, EqualsThePlainRunningSumOnAnyPicture)
{
    std::mt19937 random(42);
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{321, 7}, std::pair{1280, 720}}) {
        GreyPicture picture(width, height);
        for (auto& pixel : picture.pixels())
            pixel = static_cast<std::uint8_t>(random() % 256);
        // The order of the additions is part of the expected value, because past 2^24 a step can
        // round: rows from the top, pixels from the left.
        float sum = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sum += static_cast<float>(picture.scanLine(y)[x]);
        const float expected = static_cast<float>(static_cast<long double>(sum) / (width * height));
        EXPECT_EQ(PictureMean(picture), expected) << width << "x" << height;
    }
}

// The generator is taken by reference, so a second call draws on; with a copy, current and
// reference would be the same picture.
GreyPicture randomPicture(int width, int height, std::minstd_rand& random)
{
    GreyPicture picture(width, height);
    for (auto& pixel : picture.pixels())
        pixel = static_cast<std::uint8_t>(random());
    return picture;
}

TEST(Difference, IsTheAbsoluteDifferenceShownAsEqualBytesWithItsRunningMean)
{
    std::minstd_rand random(5);
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{33, 65}, std::pair{321, 240},
                                        std::pair{643, 477}, std::pair{1920, 1080}}) {
        const GreyPicture current = randomPicture(width, height, random);
        const GreyPicture reference = randomPicture(width, height, random);
        const Difference difference = differenceOf(current, reference);
        ASSERT_EQ(difference.shown.width(), width);
        ASSERT_EQ(difference.shown.height(), height);
        int wrong = 0;
        float sum = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int level = std::abs(current.scanLine(y)[x] - reference.scanLine(y)[x]);
                sum += static_cast<float>(level);
                const std::uint8_t* shown = difference.shown.scanLine(y) + 3 * x;
                wrong += shown[0] != level || shown[1] != level || shown[2] != level;
            }
            // A row's stride may exceed its pixels; the bytes after 3 * width must be zero.
            // Without filler both sides of the comparison are 0.
            const int filler = difference.shown.stride() - 3 * width;
            wrong += std::count(difference.shown.scanLine(y) + 3 * width,
                                difference.shown.scanLine(y) + 3 * width + filler, 0) != filler;
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
        const long double count = static_cast<long double>(width) * height;
        const float mean = static_cast<float>(static_cast<long double>(sum) / count);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(difference.mean), std::bit_cast<std::uint32_t>(mean))
            << width << " x " << height;
    }
}

TEST(Difference, OfPicturesOfDifferentSizesIsRefused)
{
    EXPECT_THROW(differenceOf(GreyPicture(4, 4), GreyPicture(4, 5)), std::invalid_argument);
}

TEST(GreyGrid, EveryCellOfPicturesOfAnySizeIsTheUnsmoothedLevel)
{
    std::minstd_rand random(11);
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 5}, std::pair{8, 16}, std::pair{9, 17},
                                        std::pair{321, 240}, std::pair{643, 477}, std::pair{640, 480},
                                        std::pair{1920, 1080}}) {
        Frame24 frame(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3 * width; ++x)
                frame.scanLine(y)[x] = static_cast<std::uint8_t>(random());
        ColumnGrid grid;
        MakeSmoothedGrey(frame, grid);
        int wrong = 0;
        // Only cells that picture and grid share can be compared: 640 x 480 of them for 1920 x
        // 1080, 640 x 477 for 643 x 477.
        for (int y = 0; y < std::min(height, ColumnGrid::kHeight); ++y) {
            const std::uint8_t* bgr = frame.scanLine(y);
            for (int x = 0; x < std::min(width, ColumnGrid::kWidth); ++x)
                wrong += grid.at(x, y) != greyLevel(bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]);
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
        // A row below the picture exists in the grid only if the picture is lower than 480. The
        // grid is new for each size, so an untouched cell is still zero.
        if (width <= ColumnGrid::kWidth && height < ColumnGrid::kHeight) {
            EXPECT_EQ(grid.at(0, height), 0) << "below the picture the column is untouched";
        }
    }
}

}  // namespace
}  // namespace varnok::test
