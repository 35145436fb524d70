/*
 * Checks that the light guard dismisses a change of light over the whole picture and still reports
 * a person, with or without such a change. Each case samples a reference from a quiet scene,
 * measures another scene against it, and lets a ChangeFilter judge the result. The table of lights
 * serves two tests, once with an empty scene and once with someone in it. The last test calls
 * isLightChange directly, with half the picture ignored.
 */
#include "detect/ChangeFilter.h"
#include "detect/LightChange.h"
#include "detect/MeasuringStep.h"
#include "support/LitScene.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

constexpr int kScoreThreshold = 12;  // the window's default step
constexpr int kProductThreshold = 24;

struct Light {
    const char* name;
    double gain, offset, slope, noise;
};

// Whether the response would act on `current` measured against a reference
// of `quiet`, with the light guard on or off.
bool acts(const LitScene& quiet, const LitScene& current, bool guard)
{
    ColumnGrid grid;
    const Reference reference = sampleReference(quiet.frame(1), grid);
    const Measurement m = measureFrame(current.frame(2), reference.picture, reference.mean, grid);
    // A new filter for each call keeps one case from affecting the next; the guard is set before
    // judging.
    ChangeFilter filter;
    filter.guardLight(guard);
    const ChangeFilter::Verdict v =
        filter.judge(m, reference.picture, reference.mean, {}, kScoreThreshold, kProductThreshold, false);
    return filter.acts(v.change);
}

LitScene litBy(const Light& light)
{
    // Only the light is set, so the scene has no one in it until the caller adds a person.
    LitScene lit;
    lit.gain = light.gain;
    lit.offset = light.offset;
    lit.slope = light.slope;
    lit.noise = light.noise;
    return lit;
}

// After the name come gain, offset, slope and noise. The first ten rows move the offset alone,
// from -60 to 60; the last four change the gain or the slope, so the shift is not the same for all
// pixels.
const Light kLights[] = {
    {"brightened by 5", 1.0, 5, 0, 2},      {"brightened by 10", 1.0, 10, 0, 2},
    {"brightened by 20", 1.0, 20, 0, 2},    {"brightened by 40", 1.0, 40, 0, 2},
    {"brightened by 60", 1.0, 60, 0, 2},    {"darkened by 5", 1.0, -5, 0, 2},
    {"darkened by 10", 1.0, -10, 0, 2},     {"darkened by 20", 1.0, -20, 0, 2},
    {"darkened by 40", 1.0, -40, 0, 2},     {"darkened by 60", 1.0, -60, 0, 2},
    {"exposure up, noisy", 1.3, 0, 0, 5},   {"exposure down, noisy", 0.7, 0, 0, 5},
    {"a lamp at one side", 1.0, 25, 40, 2}, {"a lamp and the exposure", 1.15, 10, -30, 3},
};

TEST(LightChange, TheWholePictureLitDifferentlyIsNoEvent)
{
    const LitScene quiet;
    bool someWereChanges = false;
    for (const Light& light : kLights) {
        const LitScene lit = litBy(light);
        // Once one light has raised an alarm without the guard, the short circuit skips the
        // unguarded run for the rest.
        someWereChanges = someWereChanges || acts(quiet, lit, false);
        EXPECT_FALSE(acts(quiet, lit, true)) << light.name;
    }
    // Without the guard the light alone raises alarms: the table is no
    // table of quiet pictures.
    EXPECT_TRUE(someWereChanges);
}

// Where someone stands out enough to be an event under steady light.
const int kPlacesSeen[] = {150, 260};

TEST(LightChange, SomeoneUnderSteadyLightIsAnEventWithTheGuardOrWithout)
{
    const LitScene quiet;
    for (const int x : kPlacesSeen) {
        LitScene walkedIn;
        walkedIn.person = LitScene::personAt(walkedIn.size, x);
        EXPECT_TRUE(acts(quiet, walkedIn, false)) << x;
        EXPECT_TRUE(acts(quiet, walkedIn, true)) << x;
    }
}

TEST(LightChange, SomeoneWhoWalksInWhileTheLightChangesIsAnEvent)
{
    const LitScene quiet;
    for (const Light& light : kLights) {
        for (const int x : kPlacesSeen) {
            LitScene lit = litBy(light);
            lit.person = LitScene::personAt(lit.size, x);
            // The counterpart to the empty scenes above: a guard that dismissed everything under a
            // new light would pass there and fail here.
            EXPECT_TRUE(acts(quiet, lit, true)) << light.name << ", someone at " << x;
        }
    }
}

TEST(LightChange, ZonesToIgnoreAreLeftOutOfTheLight)
{
    // Half the picture is ignored and stays dark while the other half gets
    // brighter: the watched half moved together.
    LitScene quiet;
    LitScene lit;
    lit.offset = 30;
    ColumnGrid grid;
    const Reference reference = sampleReference(quiet.frame(1), grid);
    GreyPicture painted(quiet.size.width, quiet.size.height);
    for (int y = 0; y < painted.height(); ++y)
        std::fill_n(painted.scanLine(y), painted.width() / 2, 255);
    const IgnoreMask ignored(painted, quiet.size.width, quiet.size.height);
    Frame24 halfLit = lit.frame(2);
    const Frame24 dark = quiet.frame(3);
    // The left half is put back to the quiet scene. The count is in bytes, three per pixel, so for
    // an even width it covers the same pixels as the painted half.
    for (int y = 0; y < halfLit.height(); ++y)
        std::copy_n(dark.scanLine(y), 3 * halfLit.width() / 2, halfLit.scanLine(y));
    const Measurement m = measureFrame(halfLit, reference.picture, reference.mean, grid, ignored);
    // The watched half must count as a change first, or there would be nothing for the light to
    // explain.
    ASSERT_TRUE(isChange(m.measures, kScoreThreshold, kProductThreshold));
    EXPECT_TRUE(isLightChange(reference.picture, reference.mean, m.current, ignored, kScoreThreshold,
                              kProductThreshold));
}

}  // namespace
}  // namespace varnok::test
