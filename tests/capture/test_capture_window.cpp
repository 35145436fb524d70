#include "capture/CaptureWindow.h"
#include "controls/VirtualTimerHost.h"
#include "support/FakeDialogs.h"
#include "support/ScriptedSource.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnok::test {
namespace {

struct WindowFixture {
    VirtualTimerHost clock;
    FakeDialogs dialogs;
    ScriptedCatalog cameras;
    TPanel panel{"Panel1", {0, 0, 320, 240}, "Panel1"};
    CaptureWindow window{{cameras, dialogs, clock, panel}, {0, 0, 320, 240}};

    // Counts what the window paints into the panel.
    struct Paints : ControlObserver {
        void controlChanged() override { ++count; }
        int count = 0;
    } paints;
    WindowFixture() { panel.setObserver(&paints); }
    ~WindowFixture() { panel.setObserver(nullptr); }

    // A driver dialog answered as `dialogs` says: whether each reopen it
    // started connected, once the cameras had time to answer; nothing when
    // the answer changed nothing.
    std::optional<std::vector<bool>> answerDialog(bool (CaptureWindow::*dialog)(CaptureWindow::Connected))
    {
        std::vector<bool> answers;
        if (!(window.*dialog)([&answers](bool connected, const std::string&) { answers.push_back(connected); }))
            return std::nullopt;
        clock.advance(100);
        return answers;
    }
};

TEST(CaptureWindow, MessagesToNoWindowAreSkipped)
{
    CaptureWindow* none = nullptr;
    EXPECT_FALSE(SendCapture(none, &CaptureWindow::driverConnect, 0));
    BitmapInfo format{};
    format.bmiHeader.biWidth = 7;
    SendCapture(none, &CaptureWindow::getVideoFormat, format);
    EXPECT_EQ(format.bmiHeader.biWidth, 7);
    EXPECT_FALSE(SendCapture(none, &CaptureWindow::grabFrame).has_value());
    SetWindowPos(none, {0, 0, 320, 240});
}

TEST(CaptureWindow, ConnectsOnlyWhereACameraAnswersAndReportsItsFormat)
{
    WindowFixture fx;
    fx.cameras.answerAt(3, {640, 480});

    EXPECT_FALSE(SendCapture(&fx.window, &CaptureWindow::driverConnect, 2));
    BitmapInfo format{};
    fx.window.getVideoFormat(format);
    EXPECT_EQ(format.bmiHeader.biWidth, 0) << "no camera: the record is left alone";

    EXPECT_TRUE(SendCapture(&fx.window, &CaptureWindow::driverConnect, 3));
    EXPECT_EQ(fx.window.driverIndex(), 3);
    fx.window.getVideoFormat(format);
    EXPECT_EQ(format.bmiHeader.biWidth, 640);
    EXPECT_EQ(format.bmiHeader.biHeight, 480);
    EXPECT_EQ(format.bmiHeader.biBitCount, 24);
}

TEST(CaptureWindow, DisconnectReleasesTheCamera)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0);
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.window.driverDisconnect();
    EXPECT_FALSE(fx.window.connected());
    EXPECT_FALSE(feed->isOpen);
    EXPECT_FALSE(fx.window.grabFrame().has_value());
}

TEST(CaptureWindow, PreviewPaintsEachNewFrameOncePerInterval)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0);
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.window.setPreview(true);
    fx.window.setPreviewRate(100);
    fx.window.setScale(true);

    fx.clock.advance(100);
    EXPECT_EQ(fx.paints.count, 1);
    EXPECT_EQ(fx.panel.picture().frame, feed->newest);
    EXPECT_TRUE(fx.panel.picture().scaled);

    fx.clock.advance(300);
    EXPECT_EQ(fx.paints.count, 1) << "an unchanged frame is not painted again";

    for (int i = 0; i < 5; ++i)
        feed->deliverNext();  // faster than the preview rate
    fx.clock.advance(99);
    EXPECT_EQ(fx.paints.count, 1) << "nothing before the interval is up";
    fx.clock.advance(1);
    EXPECT_EQ(fx.paints.count, 2);
    EXPECT_EQ(fx.panel.picture().frame, feed->newest) << "the newest frame, once";
}

TEST(CaptureWindow, StoppedPreviewAndDisconnectLeaveTheLastPicture)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0);
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.window.setPreview(true);
    fx.window.setPreviewRate(50);
    fx.clock.advance(50);
    const auto shown = fx.panel.picture().frame;
    fx.window.driverDisconnect();
    feed->deliverNext();
    fx.clock.advance(500);
    EXPECT_EQ(fx.panel.picture().frame, shown);
}

TEST(CaptureWindow, LostSignalIsShownInThePanel)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0);
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.window.setPreview(true);
    fx.window.setPreviewRate(50);
    feed->lost = true;
    fx.clock.advance(50);
    EXPECT_EQ(fx.panel.notice(), "攝影機訊號中斷...");
    EXPECT_FALSE(fx.window.grabFrame().has_value());

    feed->lost = false;
    ASSERT_TRUE(fx.window.driverConnect(0));
    EXPECT_EQ(fx.panel.notice(), "") << "a new connect clears the notice";
}

TEST(CaptureWindow, UnseenPanelDrawsNothingYetTheCameraIsWatched)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0);
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.window.setPreview(true);
    fx.window.setPreviewRate(50);
    fx.clock.advance(50);
    ASSERT_EQ(fx.paints.count, 1);

    const auto shown = fx.panel.picture().frame;
    fx.window.setPanelSeen(false);
    for (int i = 0; i < 10; ++i) {
        feed->deliverNext();
        fx.clock.advance(50);
    }
    EXPECT_EQ(fx.paints.count, 1) << "nothing drawn for nobody";
    EXPECT_EQ(fx.panel.picture().frame, shown);

    feed->lost = true;
    fx.clock.advance(400);
    EXPECT_EQ(fx.panel.notice(), "") << "the watch comes less often than the preview";
    fx.clock.advance(100);
    EXPECT_EQ(fx.panel.notice(), "攝影機訊號中斷...");

    feed->lost = false;
    fx.clock.advance(500);
    EXPECT_EQ(fx.panel.notice(), "");
    feed->deliverNext();
    EXPECT_EQ(fx.panel.picture().frame, shown);
    fx.window.setPanelSeen(true);
    EXPECT_EQ(fx.panel.picture().frame, feed->newest) << "the newest frame, as soon as the panel is seen";
}

TEST(CaptureWindow, GrabGivesTheNewestFrameAtHand)
{
    WindowFixture fx;
    auto feed = fx.cameras.answerAt(0, {4, 2});
    EXPECT_FALSE(fx.window.grabFrame().has_value()) << "not connected";
    ASSERT_TRUE(fx.window.driverConnect(0));
    EXPECT_EQ(fx.window.grabFrame(), ScriptedFeed::greyFrame({4, 2}, 1));
    EXPECT_EQ(fx.window.grabFrame(), ScriptedFeed::greyFrame({4, 2}, 1)) << "no newer frame: the same again";
    feed->deliverNext();
    EXPECT_EQ(fx.window.grabFrame(), ScriptedFeed::greyFrame({4, 2}, 2));
}

TEST(CaptureWindow, ConnectingTriesTheIndexesInTurnAsTheyAnswer)
{
    WindowFixture fx;
    auto refusing = fx.cameras.answerAt(1);
    refusing->openError = "busy";
    refusing->unanswered = true;
    auto late = fx.cameras.answerAt(4);
    late->unanswered = true;
    std::vector<std::pair<bool, std::string>> outcomes;
    fx.window.connectFirst({0, 1, 2, 3, 4, 5}, std::nullopt, [&](bool on, const std::string& why) { outcomes.emplace_back(on, why); });
    EXPECT_TRUE(fx.window.connecting());
    EXPECT_EQ(fx.cameras.asked, (std::vector<int>{0, 1})) << "index 1 is still answering";
    refusing->unanswered = false;
    fx.clock.advance(20);
    EXPECT_EQ(fx.cameras.asked, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(outcomes.empty());
    late->unanswered = false;
    fx.clock.advance(20);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].first);
    EXPECT_EQ(fx.window.driverIndex(), 4);
    EXPECT_FALSE(fx.window.connecting());
}

TEST(CaptureWindow, NoAnswerGivesTheFirstReasonAndADisconnectGivesUpQuietly)
{
    WindowFixture fx;
    fx.cameras.answerAt(2)->openError = "no permission";
    fx.cameras.answerAt(3)->openError = "busy";
    std::vector<std::pair<bool, std::string>> outcomes;
    auto record = [&](bool on, const std::string& why) { outcomes.emplace_back(on, why); };
    fx.window.connectFirst({2, 3}, std::nullopt, record);
    ASSERT_EQ(outcomes.size(), 1u) << "every answer known at once";
    EXPECT_EQ(outcomes[0], std::make_pair(false, std::string("no permission")));

    fx.cameras.answerAt(5)->unanswered = true;
    fx.window.connectFirst({5}, std::nullopt, record);
    fx.window.driverDisconnect();
    fx.clock.advance(1000);
    EXPECT_EQ(outcomes.size(), 1u) << "given up: nobody is told";
    EXPECT_FALSE(fx.window.connecting());
}

TEST(CaptureWindow, SourceDialogListsCamerasAndSwitchesToTheChosenOne)
{
    WindowFixture fx;
    auto first = fx.cameras.answerAt(0);
    auto second = fx.cameras.answerAt(4, {640, 480});
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.dialogs.sourceAnswer = 4;
    EXPECT_EQ(fx.answerDialog(&CaptureWindow::dlgVideoSource), std::vector<bool>{true});

    ASSERT_EQ(fx.dialogs.offeredSources.size(), 2u);
    EXPECT_EQ(fx.dialogs.offeredSources[1].driverIndex, 4);
    EXPECT_EQ(fx.dialogs.offeredSources[1].name, "Scripted camera 4");
    EXPECT_EQ(fx.window.driverIndex(), 4);
    EXPECT_FALSE(first->isOpen);
    EXPECT_TRUE(second->isOpen);
}

TEST(CaptureWindow, ACameraChosenThatFailsLeavesTheOneThatWas)
{
    WindowFixture fx;
    auto first = fx.cameras.answerAt(0, {320, 240});
    fx.cameras.answerAt(4)->openError = "no permission";
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.dialogs.sourceAnswer = 4;
    EXPECT_EQ(fx.answerDialog(&CaptureWindow::dlgVideoSource), std::vector<bool>{true});
    EXPECT_EQ(fx.window.driverIndex(), 0);
    EXPECT_TRUE(first->isOpen);
}

TEST(CaptureWindow, FormatDialogReopensTheCameraAtTheChosenSize)
{
    WindowFixture fx;
    fx.cameras.answerAt(0, {320, 240});
    ASSERT_TRUE(fx.window.driverConnect(0));
    fx.dialogs.sizeAnswer = FrameSize{640, 480};
    EXPECT_EQ(fx.answerDialog(&CaptureWindow::dlgVideoFormat), std::vector<bool>{true});
    BitmapInfo format{};
    fx.window.getVideoFormat(format);
    EXPECT_EQ(format.bmiHeader.biWidth, 640);

    fx.dialogs.sizeAnswer = FrameSize{640, 480};
    EXPECT_EQ(fx.answerDialog(&CaptureWindow::dlgVideoFormat), std::nullopt) << "the size it has changes nothing";
}

TEST(CaptureWindow, CompressionChoiceStaysWithTheWindow)
{
    WindowFixture fx;
    fx.dialogs.compressionAnswer = Compression{VideoCodec::H264, 40};
    fx.window.dlgVideoCompression();
    fx.dialogs.compressionAnswer.reset();  // cancelled the second time
    fx.window.dlgVideoCompression();
    EXPECT_EQ(fx.window.compression(), (Compression{VideoCodec::H264, 40}));
    EXPECT_EQ(fx.dialogs.compressionDialogs, 2);
}

TEST(CaptureWindow, KeepsSequenceSetupAndFile)
{
    WindowFixture fx;
    fx.cameras.answerAt(0)->framesPerSecond = 25;
    ASSERT_TRUE(fx.window.driverConnect(0));
    CaptureParms reported{};
    fx.window.getSequenceSetup(reported);
    EXPECT_EQ(reported.dwRequestMicroSecPerFrame, 40000u) << "the camera's frame period";
    CaptureParms parms{};
    parms.fYield = 1;
    fx.window.setSequenceSetup(parms);
    fx.window.setCaptureFile("/tmp/a.avi");
    CaptureParms back{};
    fx.window.getSequenceSetup(back);
    EXPECT_EQ(back.fYield, 1);
    EXPECT_EQ(fx.window.captureFile(), "/tmp/a.avi");
}

}  // namespace
}  // namespace varnok::test
