// The warm-up, the reference frame and measuring, driven in virtual time.
#include "support/MonitoringFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

TEST(WarmUp, ReferenceIsSampledSixToSixAndAHalfSecondsAfterTicking)
{
    // The offsets shift the tick within a half second, the span by which the start of the 6 s
    // warm-up may lag behind it. The bounds must hold for each of them.
    for (std::int64_t offset : {0, 130, 260, 499}) {
        Monitoring m;
        m.clock.advance(offset);
        const std::int64_t ticked = m.clock.nowMs();
        m.tickMonitoring(true);
        EXPECT_TRUE(m.form->Memo1.text().ends_with("監控模式...\r\n\n"));
        const std::int64_t sampled = m.whenLogged(kSampled, 7000);
        EXPECT_GE(sampled - ticked, 6000) << offset;
        EXPECT_LE(sampled - ticked, 6500) << offset;
        EXPECT_EQ(m.form->state.ReferenceTaken, 1);
        EXPECT_EQ(m.form->state.ReferenceMean, 100.0f);
        EXPECT_TRUE(m.form->Timer2.enabled()) << "measuring starts right after";
    }
}

TEST(WarmUp, WarmUpTextOnlyBeforeTheFirstReference)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.clock.advance(500);
    EXPECT_EQ(m.form->Label29.caption(), "CCD熱機中...");
    m.whenLogged(kSampled, 7000);

    m.tickMonitoring(false);
    m.clock.advance(500);
    EXPECT_EQ(m.form->Label29.caption(), "");
    m.tickMonitoring(true);
    // Twice the 500 ms after which the first warm-up had shown its text, so the text would be
    // there by now.
    m.clock.advance(1000);
    EXPECT_EQ(m.form->Label29.caption(), "") << "the second warm-up keeps the label";
}

TEST(WarmUp, ReferenceStaysFixedWhileMeasuringRunsForMinutes)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.whenLogged(kSampled, 7000);
    // A copy of the picture, so the comparison below is with the frame as it was sampled and not
    // with whatever the control shows by then.
    const Picture reference = m.form->Image1.picture;
    m.level = 180;  // the scene changes; the reference must not follow
    m.clock.advance(3 * 60 * 1000);
    EXPECT_EQ(countOf(m.form->Memo1.text(), kSampled), 1u);
    EXPECT_EQ(m.form->Image1.picture, reference);
    EXPECT_EQ(m.form->state.ReferenceMean, 100.0f);
    // The shift is twice the step in level: (180 - 100) x 2 = 160.
    EXPECT_EQ(m.form->state.MeanShift, 160);
    EXPECT_EQ(m.form->Edit5.text(), "160");
    EXPECT_EQ(m.form->Edit6.text(), "160");
    EXPECT_EQ(m.form->Label29.caption(), "錄影中") << "each measurement hands over to the response";
}

TEST(WarmUp, TickingAgainSamplesANewReference)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.whenLogged(kSampled, 7000);
    m.tickMonitoring(false);
    // Lets the form act on the unticking before the box is ticked again, so the second tick begins
    // a warm-up of its own.
    m.clock.advance(600);
    m.level = 50;
    const std::int64_t ticked = m.clock.nowMs();
    m.tickMonitoring(true);
    const std::int64_t sampled = m.whenLogged(kSampled, 7000);
    EXPECT_GE(sampled - ticked, 6000);
    EXPECT_LE(sampled - ticked, 6500);
    // The new scene has become the reference; had the old one been kept, the mean would still be
    // 100.
    EXPECT_EQ(m.form->state.ReferenceMean, 50.0f);
}

TEST(WarmUp, UntickingDuringTheWarmUpSamplesNothing)
{
    Monitoring m;
    m.tickMonitoring(true);
    // Half way through the 6 s, so there is a running warm-up to call off.
    m.clock.advance(3000);
    m.tickMonitoring(false);
    m.clock.advance(500);
    EXPECT_FALSE(m.form->Timer1.enabled());
    EXPECT_EQ(m.form->Label29.caption(), "");
    // whenLogged returns -1 when the text does not turn up in time. Ten seconds are longer than
    // any warm-up, so a sample still pending would have been logged.
    EXPECT_EQ(m.whenLogged(kSampled, 10000), -1);
    EXPECT_TRUE(m.form->Memo1.text().ends_with("取消監控模式...\r\n\n"));
}

TEST(WarmUp, FailedFirstGrabRetriesEverySixSeconds)
{
    Monitoring m;
    m.camera->lost = true;  // grabs fail
    m.tickMonitoring(true);
    const std::int64_t first = m.whenLogged(kSampled, 7000);
    // The line is logged at each attempt, even when the grab fails, and the second call waits for
    // a new one. The difference is therefore the time between two attempts.
    const std::int64_t second = m.whenLogged(kSampled, 7000);
    EXPECT_EQ(second - first, 6000);
    EXPECT_EQ(m.form->Label29.caption(), "攝影機訊號中斷") << "the lost camera, not the warm-up";
    EXPECT_FALSE(m.form->Timer2.enabled());
    ASSERT_EQ(m.dialogs.boxes.size(), 2u) << "the notice, then one error box for the whole loss";
    EXPECT_EQ(m.dialogs.boxes[1].text, "擷取影像失敗：攝影機訊號中斷，正在重新連接");
    EXPECT_EQ(m.dialogs.boxes[1].icon, BoxIcon::Stop);
}

TEST(WarmUp, MonitoringModeSwitchesTheRecordingControls)
{
    Monitoring m;
    TForm1& f = *m.form;
    m.tickMonitoring(true);
    EXPECT_TRUE(f.CheckBox3.enabled());
    EXPECT_TRUE(f.CheckBox4.enabled());
    EXPECT_FALSE(f.CheckBox5.enabled()) << "no compressor chosen yet";
    EXPECT_FALSE(f.BitBtn1.enabled());

    m.tickMonitoring(false);
    EXPECT_FALSE(f.CheckBox3.enabled());
    EXPECT_FALSE(f.Edit7.enabled());
    EXPECT_TRUE(f.BitBtn1.enabled());

    // Set directly, without the compressor dialog. The box follows this flag when monitoring is
    // ticked, so it takes the new tick below to enable it.
    f.state.CompressorChosen = 1;
    m.tickMonitoring(true);
    EXPECT_TRUE(f.CheckBox5.enabled());
}

TEST(Measuring, AFrameOfANewSizeMeasuresNothingAndLeadsToANewReference)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.whenLogged(kSampled, 7000);
    m.clock.advance(400);
    // Turned off by hand so that the check below means something: a measurement that handed over
    // to the response would turn this timer on again.
    m.form->Timer3.setEnabled(false);
    m.form->Edit5.setText("before");
    m.camera->size = {80, 60};
    // Exactly one measurement period, so one frame of the new size is looked at. The marker text
    // in the edit shows that it wrote no result.
    m.clock.advance(333);
    EXPECT_EQ(m.form->Edit5.text(), "before");
    EXPECT_FALSE(m.form->Timer3.enabled());
    EXPECT_FALSE(m.form->Timer2.enabled());
    EXPECT_TRUE(m.form->Timer1.enabled());

    m.whenLogged(kSampled, 6500);
    // get_if gives null when the picture is of another kind, so the ASSERT has to come before the
    // width is read.
    const auto* reference = std::get_if<GreyPicture>(&m.form->Image1.picture);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->width(), 80);
    m.clock.advance(400);
    EXPECT_EQ(m.form->Edit5.text(), "0") << "measuring again at the new size";
}

TEST(Measuring, WorksOnFramesLargerThanTheGrid)
{
    Monitoring m({1280, 720});
    m.tickMonitoring(true);
    m.whenLogged(kSampled, 7000);
    // A step of 10 in level, for which the shift should come out near 20.
    m.level = 110;
    m.clock.advance(400);
    // Single-precision sums of 921,600 pixels drift a little, so the shift is
    // near, not exactly, twice the step.
    EXPECT_NEAR(m.form->state.MeanShift, 20, 5);
    EXPECT_GE(m.form->state.ChangeScore, m.form->state.ScoreThreshold);
    EXPECT_EQ(std::get<GreyPicture>(m.form->Image2.picture).width(), 1280);
    EXPECT_EQ(std::get<Frame24>(m.form->Image3.picture).width(), 1280);
}

TEST(Measuring, AfterAHandlerHeldTheThreadTheReferenceStays)
{
    Monitoring m;
    m.tickMonitoring(true);
    m.whenLogged(kSampled, 7000);
    m.clock.advance(1000);
    // A clip recorded inside a handler holds the thread for ten seconds.
    TTimer clip{m.clock, 10, true, [&] {
                    clip.setEnabled(false);
                    // Ten seconds are longer than the 6 s warm-up. If its timer were still running
                    // it would fall due during the hold and sample the changed scene as a new
                    // reference.
                    m.clock.busy(10000);
                }};
    m.level = 40;
    m.clock.advance(2000);
    EXPECT_EQ(countOf(m.form->Memo1.text(), kSampled), 1u);
    EXPECT_EQ(m.form->state.ReferenceMean, 100.0f);
    EXPECT_EQ(m.form->state.PercentShift, 75) << "measured against the old reference: 100 - 40 / 160 x 100";
}

TEST(Thresholds, SlidersSetRatesAndThresholds)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    struct Case {
        int position;
        const char* text;
    };
    // The thresholds are 3 and 6 times the slider's position, so position 20 gives 60 and 120.
    // Position 4 comes last because the stored numbers are checked after the loop, as 12 and 24.
    for (const Case& c : {Case{1, "3   6"}, Case{20, "60   120"}, Case{4, "12   24"}}) {
        f.TrackBar3.setPosition(c.position);
        EXPECT_EQ(f.Label1.caption(), c.text);
        EXPECT_EQ(f.Edit9.text(), c.text);
    }
    EXPECT_EQ(f.state.ScoreThreshold, 12);
    EXPECT_EQ(f.state.ProductThreshold, 24);

    f.TrackBar2.setPosition(7);
    // The interval is 1000 / 7 in whole milliseconds, rounded down from 142.86.
    EXPECT_EQ(f.Timer2.interval(), 142);
    EXPECT_EQ(f.Label11.caption(), "7 F/sec");
    EXPECT_EQ(f.Label17.caption(), "7 F/sec");
    EXPECT_EQ(f.Timer3.interval(), 50) << "the response interval is set only at start";
}

}  // namespace
}  // namespace varnok::test
