/*
 * Checks that painted zones drop out of the measures and that the rest of the picture measures as
 * before. The helpers build a noiseless scene, change a box in it, and measure it against a
 * reference sampled from the unchanged scene. Reference and measurement share one grid, and the
 * reference has to be sampled first because its picture and mean go into measureFrame. Masks are
 * painted as grey pictures and turned into an IgnoreMask for the frame's size.
 */
#include "detect/ChangeFilter.h"
#include "detect/IgnoreMask.h"
#include "detect/MeasuringStep.h"
#include "support/LitScene.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

struct Box {
    int x, y, width, height;
};

// The box must lie inside the picture, as the rows are filled without clipping.
GreyPicture painted(FrameSize size, const Box& box)
{
    GreyPicture zones(size.width, size.height);
    for (int y = box.y; y < box.y + box.height; ++y)
        std::fill_n(zones.scanLine(y) + box.x, box.width, 255);
    return zones;
}

// The scene, noiseless, with a box of another level in it.
Frame24 withBox(const Box& box, std::uint8_t level)
{
    LitScene scene;
    // Without noise this frame and the one from unchanged() differ in the box alone, so whatever
    // is measured comes from the box.
    scene.noise = 0;
    Frame24 frame = scene.frame(1);
    for (int y = box.y; y < box.y + box.height; ++y)
        std::fill_n(frame.scanLine(y) + 3 * box.x, 3 * box.width, level);
    return frame;
}

Frame24 unchanged()
{
    LitScene scene;
    scene.noise = 0;
    return scene.frame(1);
}

ChangeMeasures measured(const Frame24& current, const IgnoreMask& ignored)
{
    ColumnGrid grid;
    const Reference reference = sampleReference(unchanged(), grid);
    return measureFrame(current, reference.picture, reference.mean, grid, ignored).measures;
}

const FrameSize kSize{320, 240};
// The numbers are even, so the zone halves exactly to 20, 15, 50, 40 in the scaling test.
const Box kZone{40, 30, 100, 80};

Frame24 uniform(std::uint8_t level)
{
    Frame24 frame(kSize.width, kSize.height);
    for (int y = 0; y < kSize.height; ++y)
        std::fill_n(frame.scanLine(y), 3 * kSize.width, level);
    return frame;
}

TEST(IgnoreMask, AChangeOnlyInsideTheZonesMeasuresNothing)
{
    // The change fills the painted zone to its edges: the smoothing's reach
    // past them is ignored too.
    const IgnoreMask ignored(painted(kSize, kZone), kSize.width, kSize.height);
    const ChangeMeasures inside = measured(withBox(kZone, 250), ignored);
    EXPECT_EQ(inside, ChangeMeasures{});
    // The same change without a mask does measure something, which shows that the zeros above come
    // from the mask.
    EXPECT_NE(measured(withBox(kZone, 250), {}), ChangeMeasures{});
}

TEST(IgnoreMask, AChangeOutsideMeasuresAsWithoutZones)
{
    // The box starts at x = 200, y = 150, well clear of the zone, which ends at x = 139, y = 109.
    const Box outside{200, 150, 90, 70};
    const ChangeMeasures without = measured(withBox(outside, 10), {});
    // Ensures that the comparison below is not between two sets of zeros.
    ASSERT_GT(without.ChangeScore, 12);
    const IgnoreMask ignored(painted(kSize, kZone), kSize.width, kSize.height);
    EXPECT_EQ(measured(withBox(outside, 10), ignored), without);
}

TEST(IgnoreMask, ZonesPaintedAtAnotherSizeAreScaled)
{
    const Box half{kZone.x / 2, kZone.y / 2, kZone.width / 2, kZone.height / 2};
    const IgnoreMask ignored(painted({kSize.width / 2, kSize.height / 2}, half), kSize.width, kSize.height);
    EXPECT_EQ(measured(withBox(kZone, 250), ignored), ChangeMeasures{});
    // The zone grows by one pixel on each side, the reach of the smoothing: 76800 - 102 * 82 =
    // 68436 pixels stay watched.
    EXPECT_EQ(ignored.watchedPixels(),
              static_cast<std::size_t>(kSize.width * kSize.height - (kZone.width + 2) * (kZone.height + 2)));
}

TEST(IgnoreMask, OnlyLightPaintIgnores)
{
    // Dark grey strokes are not zones; light grey ones are.
    GreyPicture faint(kSize.width, kSize.height);
    // One level below the limit leaves the mask empty, and the limit itself already ignores.
    std::fill(faint.pixels().begin(), faint.pixels().end(), kIgnoredFrom - 1);
    EXPECT_TRUE(IgnoreMask(faint, kSize.width, kSize.height).empty());
    std::fill(faint.pixels().begin(), faint.pixels().end(), kIgnoredFrom);
    EXPECT_EQ(IgnoreMask(faint, kSize.width, kSize.height).watchedPixels(), 0u);
}

// With every option off, the measures are those of the plain measuring step,
// bit for bit, for uniform pictures with known measures and for a scene.
TEST(IgnoreMask, EverythingOffMeasuresAsBefore)
{
    struct Row {
        std::uint8_t reference, current;
        ChangeMeasures expected;
    };
    // The measures depend on the reference level as well as on the step: two levels down from 8
    // gives 39, ten levels down from 100 gives 18. Brightening shows in the first value, darkening
    // in the second.
    const Row rows[] = {
        {100, 100, {0, 0, 0, 0}},
        {100, 110, {20, 0, 20, 20}},
        {100, 90, {0, 18, 18, 18}},
        {8, 6, {0, 39, 39, 39}},
    };
    const GreyPicture nothingPainted(kSize.width, kSize.height);
    for (const Row& row : rows) {
        // A default mask and one made from an unpainted picture must both behave as no mask.
        for (const IgnoreMask& ignored : {IgnoreMask{}, IgnoreMask(nothingPainted, kSize.width, kSize.height)}) {
            ColumnGrid grid;
            const Reference reference = sampleReference(uniform(row.reference), grid);
            const Measurement m =
                measureFrame(uniform(row.current), reference.picture, reference.mean, grid, ignored);
            ChangeFilter filter;
            const ChangeFilter::Verdict v = filter.judge(m, reference.picture, reference.mean, ignored, 12, 24, true);
            EXPECT_EQ(m.measures, row.expected) << int{row.reference} << " to " << int{row.current};
            EXPECT_EQ(filter.acts(v.change), isChange(row.expected, 12, 24));
            EXPECT_FALSE(v.renew);
        }
    }
    LitScene scene;
    LitScene walkedIn;
    walkedIn.person = LitScene::personAt(kSize, 100);
    ColumnGrid grid;
    const Reference reference = sampleReference(scene.frame(1), grid);
    const Measurement plain = measureFrame(walkedIn.frame(2), reference.picture, reference.mean, grid);
    // Both measurements take frame 2 of the same scene, so apart from the mask their input is the
    // same and the pictures must match too.
    const Measurement masked = measureFrame(walkedIn.frame(2), reference.picture, reference.mean, grid,
                                            IgnoreMask(nothingPainted, kSize.width, kSize.height));
    EXPECT_EQ(masked.measures, plain.measures);
    EXPECT_EQ(masked.current, plain.current);
    EXPECT_EQ(masked.difference, plain.difference);
}

}  // namespace
}  // namespace varnok::test
