#include "detect/LightChange.h"
#include "support/LitScene.h"
#include "support/MonitoringFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok::test {
namespace {

const std::string kLightChanged = "光線變化，重新取樣參考畫面";
constexpr FrameSize kSize{160, 120};

// A monitor watching a room whose light and visitors the test sets; every
// frame grabbed is a new one, with its own sensor noise. No recording mode
// is ticked, so each grab after the reference is one measurement.
struct WatchedRoom : Monitoring {
    LitScene room;
    // While above 0, the next grabs show someone, one fewer each grab.
    int visitorFrames = 0;

    WatchedRoom() : Monitoring(kSize)
    {
        room.size = kSize;
        camera->produce = [this](int n) {
            LitScene shown = room;
            if (visitorFrames > 0) {
                --visitorFrames;
                shown.person = LitScene::personAt(kSize, 100);
            }
            return shown.frame(static_cast<std::uint32_t>(n));
        };
        camera->deliver(room.frame(0));  // in place of the plain grey one of the start
    }
    void startMeasuring()
    {
        tickMonitoring(true);
        ASSERT_GE(whenLogged(kSampled, 7000), 0);
        clock.advance(1000);
    }
    int changesTold() const
    {
        return static_cast<int>(std::count_if(hook.told.begin(), hook.told.end(),
                                              [](const auto& event) { return event.at(0) == "change"; }));
    }
    // Measurements from now on, one at a time.
    void measure(int count)
    {
        const int grabs = camera->grabs;
        while (camera->grabs < grabs + count)
            clock.advance(10);
        clock.advance(form->Timer3.interval());  // the response to the last one
    }
};

TEST(FalseAlarms, ALampSwitchedOnIsNoEventAndTheReferenceIsTakenAgain)
{
    for (const double offset : {45.0, -45.0}) {
        WatchedRoom fx;
        fx.form->guardLight(true);
        fx.startMeasuring();
        const float quietMean = fx.form->state.ReferenceMean;
        fx.room.offset = offset;
        fx.room.slope = 20;
        fx.measure(1);
        EXPECT_GE(fx.form->state.ChangeScore, fx.form->state.ScoreThreshold) << "the light alone measures as change";
        fx.clock.advance(kLightSettleMs);
        fx.measure(3);
        EXPECT_EQ(fx.changesTold(), 0) << offset;
        EXPECT_NE(fx.form->Label29.caption(), "錄影中") << offset;
        EXPECT_EQ(countOf(fx.form->Memo1.text(), kLightChanged), 1u) << offset;
        EXPECT_GT(std::abs(fx.form->state.ReferenceMean - quietMean), 20) << "a reference under the new light";
        EXPECT_LT(fx.form->state.ChangeScore, fx.form->state.ScoreThreshold) << offset;
    }
}

TEST(FalseAlarms, DuskFallingSlowlyIsNoEvent)
{
    // 60 levels darker over half a minute, in steps of one measurement.
    WatchedRoom fx;
    fx.form->guardLight(true);
    fx.startMeasuring();
    for (int step = 1; step <= 90; ++step) {
        fx.room.offset = -60.0 * step / 90;
        fx.measure(1);
    }
    EXPECT_EQ(fx.changesTold(), 0);
    const std::size_t retakes = countOf(fx.form->Memo1.text(), kLightChanged);
    EXPECT_GE(retakes, 1u);
    EXPECT_LE(retakes, 10u) << "a few retakes, not one every second";
}

TEST(FalseAlarms, SomeoneWalkingInAsTheLightChangesIsAnEvent)
{
    WatchedRoom fx;
    fx.form->guardLight(true);
    fx.startMeasuring();
    fx.room.offset = 45;
    fx.visitorFrames = 2;
    fx.measure(2);
    EXPECT_GE(fx.changesTold(), 1);
}

TEST(FalseAlarms, WithoutTheGuardALampIsAnEvent)
{
    WatchedRoom fx;
    fx.startMeasuring();
    fx.room.offset = 45;
    fx.measure(2);
    EXPECT_EQ(fx.changesTold(), 2);
    EXPECT_EQ(countOf(fx.form->Memo1.text(), kLightChanged), 0u);
}

TEST(FalseAlarms, AFlickerShorterThanTheMinimumMakesNoEvent)
{
    for (int required = 1; required <= 3; ++required) {
        for (int flicker = 1; flicker <= 3; ++flicker) {
            WatchedRoom fx;
            fx.form->requireChanges(required);
            // Measured once a second while the response keeps the third of a
            // second set at the start: it takes each measurement on its own,
            // not only the latest of two.
            fx.form->TrackBar2.setPosition(1);
            fx.startMeasuring();
            fx.visitorFrames = flicker;
            fx.measure(flicker + 2);
            EXPECT_EQ(fx.changesTold() > 0, flicker >= required)
                << flicker << " changes in a row, " << required << " required";
        }
    }
}

TEST(FalseAlarms, SomeoneInAZoneToIgnoreIsNoEvent)
{
    // Painted at half the camera's size, over where the visitor stands.
    const LitScene::Person visitor = LitScene::personAt(kSize, 100);
    for (const bool zoneOverVisitor : {true, false}) {
        WatchedRoom fx;
        GreyPicture painted(kSize.width / 2, kSize.height / 2);
        const int left = zoneOverVisitor ? visitor.x / 2 : 0;
        for (int y = visitor.y / 2; y < (visitor.y + visitor.height) / 2; ++y)
            std::fill_n(painted.scanLine(y) + left, visitor.width / 2, 255);
        fx.form->ignoreZones(painted);
        fx.startMeasuring();
        fx.visitorFrames = 2;
        fx.measure(2);
        EXPECT_EQ(fx.changesTold() > 0, !zoneOverVisitor);
    }
}

}  // namespace
}  // namespace varnok::test
