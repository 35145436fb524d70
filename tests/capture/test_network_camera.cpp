// Network cameras on this machine (ffmpeg serving, or a server of the test's
// own that answers late, never, or stalls), and a named pipe nobody writes.
#include "capture/ThreadedSource.h"
#include "support/CameraMonitor.h"
#include "support/Command.h"
#include "support/FfmpegServer.h"
#include "support/MjpegServer.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// Waits on a camera held the window for seconds; its handlers take
// milliseconds. The bound is far from both, so that a loaded machine does
// not fail it.
constexpr auto kHeldAtMost = 1s;

// The press returned before the camera's answer was known: the window went
// on meanwhile.
void pressAndSeeTheWindowGoOn(CameraMonitor& m)
{
    const auto pressed = std::chrono::steady_clock::now();
    m.pressStartStop();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, kHeldAtMost);
    ASSERT_TRUE(m.form->state.CaptureWnd && m.form->state.CaptureWnd->connecting());
    EXPECT_EQ(m.form->Panel1.notice(), "攝影機連接中...");
    m.waitForAnswer();
    EXPECT_LT(m.longestStep, kHeldAtMost) << "the window's thread was held";
}

TEST(NetworkCamera, PreviewsMeasuresAndComesBackAfterTheServerDies)
{
    FfmpegServer server;
    ASSERT_TRUE(server.start());
    CameraMonitor m(server.url());
    m.startCamera();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止");
    EXPECT_TRUE(m.logged("攝影機格式 MJPEG 320x240 15 F/sec")) << m.form->Memo1.text();
    EXPECT_EQ(m.cameras.nameAt(0), "網路攝影機 " + server.url());
    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    ASSERT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled() && m.form->Edit5.text() != ""; }, 9s));

    server.kill();
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機訊號中斷..."); }, 10s));
    m.waitFor([] { return false; }, 3s);
    EXPECT_EQ(countOf(m.form->Memo1.text(), "攝影機訊號中斷..."), 1u) << "one line, no stream of them";
    EXPECT_LE(m.dialogs.boxes.size(), 2u) << "the notice and at most one box";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機恢復..."); }, 40s));
    m.form->Edit5.setText("");
    EXPECT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled() && m.form->Edit5.text() != ""; }, 9s))
        << "a fresh warm-up, then measuring";
}

TEST(NetworkCamera, AStreamThatDoesNotSayItsRateIsLoggedOfferedAndRecordedAtTheRateItKeeps)
{
    MjpegServer server({.framesPerSecond = 10});
    CameraMonitor m(server.url());
    m.startCamera();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止");
    EXPECT_TRUE(m.logged("攝影機格式 MJPEG 160x120 10 F/sec")) << m.form->Memo1.text();

    TempFolder folder;
    CaptureWindow& window = *m.form->state.CaptureWnd;
    const std::string file = (folder.path() / "recording.avi").string();
    window.setCaptureFile(file);
    window.sequence();
    const std::uint64_t from = window.newestFrame().number;
    ASSERT_TRUE(m.waitFor([&] { return window.newestFrame().number >= from + 25; }, 20s));
    window.stop();
    EXPECT_EQ(probeVideo(file, "avg_frame_rate"), "avg_frame_rate=10/1\n");
}

TEST(NetworkCamera, APeerThatAnswersWithinFiveSecondsIsTaken)
{
    MjpegServer server({.answerAfter = 4s});
    CameraMonitor m(server.url());
    pressAndSeeTheWindowGoOn(m);
    EXPECT_EQ(m.form->BitBtn5.caption(), "停止") << m.form->Memo1.text();
}

TEST(NetworkCamera, APeerThatNeverAnswersIsGivenUpAfterFiveSecondsAndLeavesNoThread)
{
    MjpegServer server({.neverAnswers = true});
    CameraMonitor m(server.url());
    pressAndSeeTheWindowGoOn(m);
    EXPECT_EQ(m.form->BitBtn5.caption(), "啟動");
    ASSERT_EQ(m.dialogs.boxes.size(), 2u);
    EXPECT_EQ(m.dialogs.boxes[1].text, "攝影機連接失敗..\n網路攝影機 " + server.url() + " 沒有在 5 秒內回應");
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(20s)) << "the reader left the socket";
}

TEST(NetworkCamera, AStallIsToldInOneBoxThatLeavesStopWorking)
{
    MjpegServer server({.framesPerSecond = 10});
    CameraMonitor m(server.url());
    m.startCamera();
    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    ASSERT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled() && m.form->Edit5.text() != ""; }, 9s));
    server.stall(true);
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機訊號中斷..."); }, 10s));
    m.waitFor([] { return false; }, 2s);
    ASSERT_EQ(m.dialogs.boxes.size(), 2u) << "the start-up notice and one box for the stall";
    EXPECT_EQ(m.dialogs.boxes[1].text, "擷取影像失敗：攝影機訊號中斷，正在重新連接");
    EXPECT_FALSE(m.dialogs.boxes[1].waits) << "the box leaves the window usable";
    EXPECT_LT(m.longestStep, kHeldAtMost) << "no grab waited for the stalled camera";
    m.pressStartStop();
    EXPECT_EQ(m.form->BitBtn5.caption(), "啟動") << "stop works while it is open";
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(20s));
}

TEST(BlockingSource, AFifoNobodyWritesIsGivenUpWithoutHoldingTheWindowOrAThread)
{
    TempFolder folder;
    const std::string fifo = (folder.path() / "camera.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CameraMonitor m(fifo);
    pressAndSeeTheWindowGoOn(m);
    EXPECT_EQ(m.form->BitBtn5.caption(), "啟動");
    ASSERT_EQ(m.dialogs.boxes.size(), 2u);
    EXPECT_EQ(m.dialogs.boxes[1].text, "攝影機連接失敗..\n" + fifo + " 沒有在 5 秒內回應");
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(20s)) << "no writer needed to let the reader go";
}

TEST(BlockingSource, AFifoWithAWriterIsTakenAtTheWritersRate)
{
    TempFolder folder;
    const std::string fifo = (folder.path() / "camera.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer waits for a reader, and leaves when the reader does.
    ASSERT_EQ(std::system(("ffmpeg -v quiet -re -f lavfi -i testsrc2=size=320x240:rate=10 -t 60 -f mjpeg -y '" + fifo +
                           "' </dev/null &")
                              .c_str()),
              0);
    CameraMonitor m(fifo);
    m.startCamera();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止") << m.form->Memo1.text();
    EXPECT_TRUE(m.logged("攝影機格式 MJPEG 320x240 10 F/sec")) << m.form->Memo1.text();
    m.pressStartStop();
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(20s));
}

}  // namespace
}  // namespace varnok::test
