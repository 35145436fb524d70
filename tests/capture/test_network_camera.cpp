// Network cameras served by a local ffmpeg, and sources whose open blocks.
#include "capture/NetworkAddress.h"
#include "support/CameraMonitor.h"
#include "support/FfmpegServer.h"
#include "support/MonitoringFixture.h"
#include "support/VideoFixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

TEST(NetworkAddress, PasswordsNeverShow)
{
    struct Case {
        const char* source;
        const char* shown;
    };
    for (const Case& c : {Case{"rtsp://admin:s3cret@10.0.0.5:554/stream1", "rtsp://admin:***@10.0.0.5:554/stream1"},
                          Case{"https://u:p@cam/x?a=b@c", "https://u:***@cam/x?a=b@c"},
                          Case{"http://cam.local/video.mjpg", "http://cam.local/video.mjpg"},
                          Case{"/dev/video0", "/dev/video0"}})
        EXPECT_EQ(withoutPassword(c.source), c.shown);
    EXPECT_TRUE(isNetworkAddress("rtsps://cam/1"));
    EXPECT_FALSE(isNetworkAddress("clip.mp4"));
}

TEST(NetworkCamera, PreviewsMeasuresAndComesBackAfterTheServerDies)
{
    FfmpegServer server;
    ASSERT_TRUE(server.start());
    CameraMonitor m(server.url());
    m.pressStartStop();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止");
    EXPECT_TRUE(m.logged("攝影機格式 MJPEG 320x240"));
    EXPECT_EQ(m.cameras.nameAt(0), "網路攝影機 " + server.url());
    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    ASSERT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled() && m.form->Edit5.text() != ""; }, 9s));

    server.kill();
    const auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機訊號中斷..."); }, 7s));
    const auto toLog = std::chrono::steady_clock::now() - killed;
    m.waitFor([] { return false; }, 3s);
    EXPECT_EQ(countOf(m.form->Memo1.text(), "攝影機訊號中斷..."), 1u) << "one line, no stream of them";
    EXPECT_LE(m.dialogs.boxes.size(), 2u) << "the notice and at most one box";
    EXPECT_LT(toLog, 6s);

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機恢復..."); }, 10s));
    m.form->Edit5.setText("");
    EXPECT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled() && m.form->Edit5.text() != ""; }, 9s))
        << "a fresh warm-up, then measuring";
}

TEST(NetworkCamera, AnAddressNobodyAnswersFailsTheStartAndSaysWhere)
{
    CameraMonitor m("rtsp://viewer:hunter2@127.0.0.1:1/stream");
    m.pressStartStop();
    EXPECT_EQ(m.form->BitBtn5.caption(), "啟動");
    ASSERT_EQ(m.dialogs.boxes.size(), 2u);
    EXPECT_TRUE(m.dialogs.boxes[1].text.starts_with("攝影機連接失敗..\n無法連接網路攝影機 rtsp://viewer:***@127.0.0.1:1/stream："))
        << m.dialogs.boxes[1].text;
    EXPECT_EQ(m.form->Memo1.text().find("hunter2"), std::string::npos);
    EXPECT_EQ(m.dialogs.boxes[1].text.find("hunter2"), std::string::npos);
}

TEST(BlockingSource, AFifoNobodyWritesDoesNotHoldTheWindow)
{
    TempFolder folder;
    const std::string fifo = (folder.path() / "camera.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CameraMonitor m(fifo);
    const auto pressed = std::chrono::steady_clock::now();
    m.pressStartStop();
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s) << "the connect timeout, then the window answers";
    EXPECT_EQ(m.form->BitBtn5.caption(), "啟動");
    ASSERT_EQ(m.dialogs.boxes.size(), 2u);
    EXPECT_TRUE(m.dialogs.boxes[1].text.starts_with("攝影機連接失敗.."));
    // Let the reader left inside open() go: a writer comes and leaves.
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        close(writer);
}

}  // namespace
}  // namespace varnok::test
