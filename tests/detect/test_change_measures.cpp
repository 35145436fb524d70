/*
 * Checks how two grey pictures are boiled down to four whole numbers that tell how much they
 * differ. The mean of each picture and the mean of their difference go into `changeMeasures`, and
 * that step is also called with bare means where rounding matters. The results are compared
 * exactly, so a change in the order of truncations or in floating-point precision shows up here.
 */
#include "detect/ChangeMeasures.h"
#include "detect/SmoothedGrey.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Unequal halves let a picture change while its mean stays: 150 and 50 average to the same 100 as
// a plain picture.
GreyPicture levels(std::uint8_t first, std::uint8_t second)
{
    // Left half `first`, right half `second`, 320 x 240.
    GreyPicture picture(320, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            picture.scanLine(y)[x] = x < 160 ? first : second;
    return picture;
}

TEST(ChangeMeasures, TableOfUniformPictures)
{
    struct Row {
        GreyPicture reference, current;
        float referenceMean, currentMean, diffMean;
        ChangeMeasures expected;
    };
    // In the fourth row the means are equal and only the difference of 50 tells: 100 against 100 +
    // 50 gives 50, and 100 - 100 / 150 x 100 gives 33. The third number is their sum, 83, and the
    // fourth their product plus that sum, 1650 + 83 = 1733.
    const Row rows[] = {
        {levels(100, 100), levels(100, 100), 100, 100, 0, {0, 0, 0, 0}},
        {levels(100, 100), levels(110, 110), 100, 110, 10, {20, 0, 20, 20}},
        {levels(100, 100), levels(90, 90), 100, 90, 10, {0, 18, 18, 18}},
        {levels(100, 100), levels(150, 50), 100, 100, 50, {50, 33, 83, 1733}},
        {levels(8, 8), levels(6, 6), 8, 6, 2, {0, 39, 39, 39}},
    };
    for (const Row& row : rows) {
        // The means are taken from the pictures instead of the row, so a slip in the averaging is
        // told apart from one in the measures.
        const float referenceMean = PictureMean(row.reference);
        const float currentMean = PictureMean(row.current);
        const float diffMean = differenceOf(row.current, row.reference).mean;
        EXPECT_EQ(referenceMean, row.referenceMean);
        EXPECT_EQ(currentMean, row.currentMean);
        EXPECT_EQ(diffMean, row.diffMean);
        const ChangeMeasures m = changeMeasures(referenceMean, currentMean, diffMean);
        EXPECT_EQ(m, row.expected) << "reference " << row.referenceMean << ", current " << row.currentMean;
    }
}

TEST(ChangeMeasures, PercentShiftNeedsExtendedPrecision)
{
    // Exactly 40 in real numbers; double precision would give 40, extended 39.99...
    EXPECT_EQ(changeMeasures(8.0f, 6.0f, 2.0f).PercentShift, 39);
}

TEST(ChangeMeasures, FractionalReferenceIsTruncatedForMeanShiftOnly)
{
    // trunc(99.6) = 99, and 99 - 100.4 truncates to -1; unrounded it would be 0.
    EXPECT_EQ(changeMeasures(99.6f, 100.0f, 0.4f).MeanShift, 1);
    // 100 - 40 / 50.9 x 100 = 21.4; with 50 it would be 20.
    EXPECT_EQ(changeMeasures(50.9f, 40.0f, 0.0f).PercentShift, 21);
}

TEST(ChangeMeasures, BlackOnBlackIsNoChange)
{
    // With all means at zero the percentage would divide by zero; the result must still be plain
    // zeros.
    EXPECT_EQ(changeMeasures(0.0f, 0.0f, 0.0f), (ChangeMeasures{0, 0, 0, 0}));
}

TEST(ChangeMeasures, IdenticalPicturesMeasureNothing)
{
    // Truncating only the reference leaves a fraction, 37 - 37.25 = -0.25, which must itself
    // truncate to 0 and not count as a shift.
    for (float mean : {0.5f, 37.25f, 128.0f, 255.14328f})
        EXPECT_EQ(changeMeasures(mean, mean, 0.0f), (ChangeMeasures{0, 0, 0, 0})) << mean;
}

}  // namespace
}  // namespace varnok::test
