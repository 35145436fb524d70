// A camera that stops delivering while the monitor watches, and comes back.
#include "support/MonitoringFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

const std::string kLost = "攝影機訊號中斷...";
const std::string kBack = "攝影機恢復...";

// Monitoring at 2 measurements a second against a sampled reference.
struct MeasuringRun : Monitoring {
    // Ticks monitoring, waits up to 7 seconds for the line that says the reference is sampled,
    // then gives one more second so that measuring is under way when the test body starts.
    MeasuringRun()
    {
        tickMonitoring(true);
        whenLogged(kSampled, 7000);
        clock.advance(1000);
    }
};

TEST(CameraLoss, IsToldOnceAndTheTicksPauseQuietly)
{
    MeasuringRun run;
    ASSERT_TRUE(run.form->Timer2.enabled());
    const std::string before = run.form->Memo1.text();
    run.camera->lost = true;
    // Ten seconds hold about twenty measurements at two a second, and each of them finds no
    // picture, yet one line and one box are expected.
    run.clock.advance(10000);
    const std::string box = "擷取影像失敗：攝影機訊號中斷，正在重新連接";
    EXPECT_EQ(run.form->Memo1.text(), before + kLost + "\r\n\n" + box + "\r\n\n")
        << "the loss and its box, once for the whole loss";
    // Asserted before the box at index 1 is read, which would otherwise lie past the end.
    ASSERT_EQ(run.dialogs.boxes.size(), 2u) << "the notice and one box";
    EXPECT_EQ(run.dialogs.boxes[1].text, box);
    EXPECT_EQ(run.form->Label29.caption(), "攝影機訊號中斷");
    EXPECT_EQ(run.form->Panel1.notice(), kLost);

    run.pressStartStop();
    EXPECT_EQ(run.form->BitBtn5.caption(), "啟動") << "stop works during a loss";
}

TEST(CameraLoss, FramesComingBackStartAFreshWarmUp)
{
    MeasuringRun run;
    run.camera->lost = true;
    run.clock.advance(3000);
    run.camera->lost = false;
    // A different level makes the old reference useless: comparing with it would give a score
    // above 0, so the 0 checked below shows that a new one was sampled.
    run.level = 60;  // the camera came back looking elsewhere
    const std::int64_t back = run.whenLogged(kBack, 1000);
    ASSERT_NE(back, -1);
    EXPECT_EQ(run.form->Panel1.notice(), "");
    EXPECT_FALSE(run.form->Timer2.enabled()) << "no measuring against the old reference";
    // The wait is a second longer than the 6000 ms expected, so a late sample shows up as a wrong
    // difference and not just as a missing line.
    const std::int64_t sampled = run.whenLogged(kSampled, 7000);
    EXPECT_EQ(sampled - back, 6000) << "a full warm-up period";
    run.clock.advance(1000);
    EXPECT_TRUE(run.form->Timer2.enabled());
    EXPECT_EQ(run.form->state.ChangeScore, 0) << "measured against the fresh reference";
    EXPECT_EQ(run.dialogs.boxes.size(), 2u);

    // The recovery must have cleared the mark that the loss was told, or this second loss would
    // bring no box.
    run.camera->lost = true;
    run.clock.advance(2000);
    EXPECT_EQ(run.dialogs.boxes.size(), 3u) << "a new loss shows its own box";
}

TEST(CameraLoss, WhileTheWindowIsHiddenItIsANoticeInTheNotificationAreaNotABox)
{
    MeasuringRun run;
    run.form->setWindowHidden(true);
    const std::size_t boxes = run.dialogs.boxes.size();
    run.camera->lost = true;
    run.clock.advance(5000);
    EXPECT_EQ(run.dialogs.boxes.size(), boxes) << "nobody there to close a box";
    EXPECT_EQ(run.dialogs.desktopNotices, std::vector<std::string>{"Varnok....Tarvix5版: " + kLost});
    EXPECT_EQ(countOf(run.form->Memo1.text(), kLost), 1u);

    // Showing the window again during the same loss must not make up for the box left out while it
    // was hidden.
    run.form->setWindowHidden(false);  // someone comes to the desk meanwhile
    run.clock.advance(2000);
    EXPECT_EQ(run.dialogs.boxes.size(), boxes) << "the loss was told already";
    run.camera->lost = false;
    // Hidden again before the clock moves, so that the recovery is noticed while the window is
    // hidden and goes to the notification area.
    run.form->setWindowHidden(true);
    ASSERT_NE(run.whenLogged(kBack, 2000), -1);
    EXPECT_EQ(run.dialogs.desktopNotices.back(), "Varnok....Tarvix5版: " + kBack);
}

TEST(CameraLoss, WithoutMonitoringOnlyTheLogTells)
{
    // The plain fixture, without the tick of MeasuringRun: the camera runs, but no measurement
    // asks it for a picture.
    Monitoring m;
    m.camera->lost = true;
    m.clock.advance(2000);
    m.camera->lost = false;
    m.clock.advance(1000);
    EXPECT_EQ(countOf(m.form->Memo1.text(), kLost), 1u);
    EXPECT_EQ(countOf(m.form->Memo1.text(), kBack), 1u);
    EXPECT_EQ(m.dialogs.boxes.size(), 1u) << "only the notice: nothing grabbed";
    // The recovery must not start a warm-up when nothing is being monitored.
    EXPECT_FALSE(m.form->Timer1.enabled());
}

}  // namespace
}  // namespace varnok::test
