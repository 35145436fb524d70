// The program's camera path over the V4L2 camera double: the catalog, the
// V4L2 reader and the threaded source, unchanged.
#include "capture/CameraCatalog.h"
#include "capture/ThreadedSource.h"
#include "capture/V4l2Controls.h"
#include "support/CameraDouble.h"
#include "support/CameraMonitor.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/FreshFrame.h"
#include "support/MonitoringFixture.h"
#include "support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace varnok::test {
namespace {

TEST(V4l2Camera, ConnectsAtVgaInRawYuyvAndGrabsThePattern)
{
    CameraDouble camera;
    CameraCatalog catalog;
    ASSERT_EQ(catalog.nameAt(0), std::optional<std::string>("Varnok Test Camera (/dev/video0)"));
    EXPECT_EQ(catalog.nameAt(1), std::nullopt);
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source);
    ASSERT_TRUE(source->open());
    EXPECT_EQ(source->frameSize(), (FrameSize{640, 480}));
    EXPECT_EQ(source->streamFormat(), "YUYV 640x480 30");
    // Frames are numbered from 1 as they come; the double's pattern repeats
    // every five. However long the test waits between two looks, each frame
    // shows the pattern's frame of its own number: a new one, none skipped.
    std::uint64_t number = 0;
    for (int look = 0; look < 2; ++look) {
        const auto frame = freshFrame(*source, number);
        ASSERT_TRUE(frame);
        EXPECT_EQ(patternFrameOf(*frame, false), static_cast<int>((number - 1) % 5)) << "frame " << number;
    }
}

TEST(V4l2Camera, ACameraThatSaysNoRateHasItMeasured)
{
    // A pace the program would not guess, measured from when the frames were
    // taken, not from when a busy machine let them be read.
    CameraDouble camera("no_rate=1\npace=25\n");
    CameraMonitor m;
    m.startCamera();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止");
    EXPECT_TRUE(m.logged("攝影機格式 YUYV 640x480 25 F/sec")) << m.form->Memo1.text();
}

TEST(V4l2Camera, LargeSizesTakeMotionJpegWhereRawCannotKeepUp)
{
    CameraDouble camera;
    CameraCatalog catalog;
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source && source->open());
    EXPECT_EQ(source->offeredSizes(), (std::vector<OfferedSize>{
                                          {{320, 240}, 30}, {{640, 480}, 30}, {{1280, 720}, 30}, {{1920, 1080}, 30}}));
    ASSERT_TRUE(source->setFrameSize({1280, 720}));
    EXPECT_EQ(source->streamFormat(), "MJPEG 1280x720 30");
    const auto frame = source->grab();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 1280);
    EXPECT_NE(patternFrameOf(*frame, true), -1);
    ASSERT_TRUE(source->setFrameSize({320, 240}));
    EXPECT_EQ(source->streamFormat(), "YUYV 320x240 30") << "raw again where it keeps the rate";
}

TEST(V4l2Camera, TheMonitorPreviewsAndMeasuresThroughIt)
{
    CameraDouble camera;
    CameraMonitor m;
    m.startCamera();
    ASSERT_EQ(m.form->BitBtn5.caption(), "停止");
    EXPECT_TRUE(m.logged("啟動中...\r\n\n攝影機格式 YUYV 640x480 30 F/sec\r\n\nCCD熱機中..."));
    EXPECT_EQ(m.form->Label13.caption(), "640x480");
    EXPECT_TRUE(m.waitFor([&] { return m.form->Panel1.picture().frame != nullptr; }, std::chrono::seconds(10)));

    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    ASSERT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled(); }, std::chrono::seconds(8)));
    ASSERT_TRUE(m.waitFor([&] { return m.form->Edit5.text() != ""; }, std::chrono::seconds(10)));
    const auto* current = std::get_if<GreyPicture>(&m.form->Image2.picture);
    ASSERT_NE(current, nullptr) << "a measuring tick ran on a camera frame";
    EXPECT_EQ(current->width(), 640);
    EXPECT_EQ(m.dialogs.boxes.size(), 1u) << "only the start-up notice";
}

TEST(V4l2Camera, ADeviceThatCannotBeOpenedSaysWhy)
{
    struct Case {
        const char* settings;
        const char* reason;
    };
    for (const Case& c : {Case{"deny_open=1\n", "無法開啟 /dev/video0：沒有權限（使用者可能需要加入 video 群組）"},
                          Case{"busy=sfmt\n", "/dev/video0 正被其他程式使用"},
                          Case{"busy=reqbufs\n", "/dev/video0 正被其他程式使用"}}) {
        CameraDouble camera(c.settings);
        CameraMonitor m;
        m.startCamera();
        EXPECT_EQ(m.form->BitBtn5.caption(), "啟動") << c.settings;
        ASSERT_EQ(m.dialogs.boxes.size(), 2u) << c.settings;
        EXPECT_EQ(m.dialogs.boxes[1].text, std::string("攝影機連接失敗..\n") + c.reason) << c.settings;
        EXPECT_TRUE(m.logged(std::string("攝影機連接失敗...\r\n\n") + c.reason)) << c.settings;
    }
}

TEST(V4l2Camera, UnpluggedThenPluggedInAgain)
{
    CameraDouble camera("unplug_after=15\n");
    CameraMonitor m;
    m.startCamera();
    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機訊號中斷..."); }, std::chrono::seconds(10)));
    EXPECT_EQ(m.form->Panel1.notice(), "攝影機訊號中斷...");
    camera.write("");  // plugged in again
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機恢復..."); }, std::chrono::seconds(20)));
    EXPECT_EQ(m.form->Panel1.notice(), "");
    ASSERT_TRUE(m.waitFor([&] { return m.form->Timer2.enabled(); }, std::chrono::seconds(8)))
        << "a fresh warm-up samples a reference and measuring goes on";
    EXPECT_LE(m.dialogs.boxes.size(), 2u) << "the notice and at most one box for the loss";
}

TEST(V4l2Camera, AStallCountsAsALossAndTheCameraIsOpenedAgain)
{
    CameraDouble camera("stall_after=10\nstall_seconds=60\n");
    CameraCatalog catalog;
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source && source->open());
    // Lost after 5 s without a frame: long before the double's stall of a minute ends.
    EXPECT_TRUE(eventually([&] { return source->lost(); }, std::chrono::seconds(30))) << "no frame for 5 s";
    camera.write("");
    const std::uint64_t before = source->newest().number;
    EXPECT_TRUE(eventually([&] { return !source->lost() && source->newest().number > before; }))
        << "opened again, and frame numbers go on";
}

const CameraControl* find(const std::vector<CameraControl>& controls, const std::string& name)
{
    for (const CameraControl& control : controls)
        if (control.name == name)
            return &control;
    return nullptr;
}

TEST(V4l2Camera, ControlsAreReadSetAndRestoredWhileItStreams)
{
    CameraDouble camera;
    CameraCatalog catalog;
    auto source = catalog.sourceAt(0);
    ASSERT_TRUE(source && source->open());
    const auto controls = source->controls();
    ASSERT_TRUE(controls);
    const auto all = controls->list();
    ASSERT_EQ(all.size(), 6u);
    const CameraControl* powerLine = find(all, "電源頻率 (Power Line Frequency)");
    ASSERT_NE(powerLine, nullptr);
    EXPECT_EQ(powerLine->kind, CameraControl::Kind::Menu);
    EXPECT_EQ(powerLine->menu, (std::vector<std::pair<std::int32_t, std::string>>{
                                   {0, "關閉 (Disabled)"}, {1, "50 Hz"}, {2, "60 Hz"}}));
    EXPECT_EQ(find(all, "自動白平衡 (White Balance, Automatic)")->kind, CameraControl::Kind::Boolean);
    EXPECT_TRUE(find(all, "曝光時間 (Exposure Time, Absolute)")->inactive) << "under automatic exposure";

    const std::uint32_t brightness = find(all, "亮度 (Brightness)")->id;
    EXPECT_TRUE(controls->set(brightness, 20));
    EXPECT_FALSE(controls->set(brightness, 200)) << "out of range";
    EXPECT_TRUE(controls->set(find(all, "曝光 (Auto Exposure)")->id, 1));
    EXPECT_TRUE(controls->set(find(all, "曝光時間 (Exposure Time, Absolute)")->id, 300));
    auto changed = V4l2Controls("/dev/video0").list();
    EXPECT_EQ(find(changed, "亮度 (Brightness)")->value, 20) << "seen through another descriptor";
    EXPECT_FALSE(find(changed, "曝光時間 (Exposure Time, Absolute)")->inactive);

    controls->restoreDefaults();
    for (const CameraControl& control : controls->list())
        EXPECT_EQ(control.value, control.defaultValue) << control.name;
    std::uint64_t number = source->newest().number;
    EXPECT_TRUE(freshFrame(*source, number).has_value()) << "the stream went on meanwhile";
}

TEST(V4l2Camera, TheSourceDialogShowsTheCamerasSettings)
{
    CameraDouble camera;
    CameraMonitor m;
    m.startCamera();
    m.dialogs.onControls = [](CameraControls& controls) {
        for (const CameraControl& control : controls.list())
            if (control.name == "對比 (Contrast)")
                controls.set(control.id, 50);
    };
    m.form->runEvent([&] { m.form->BitBtn2.click(); });
    m.waitForAnswer();
    EXPECT_EQ(find(V4l2Controls("/dev/video0").list(), "對比 (Contrast)")->value, 50);
    V4l2Controls("/dev/video0").restoreDefaults();  // the double's settings outlive the test
}

// A frame kept after its camera was closed: its pixels are those of the
// double's pattern, and the panel can still draw it.
void expectWhole(const CameraFrame& frame, bool fullRange)
{
    EXPECT_NE(patternFrameOf(frame.bitmap(), fullRange), -1);
    std::vector<std::uint8_t> drawn(4 * 80 * 60);
    frame.drawScaled(drawn.data(), 80, 60, 4 * 80);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0), static_cast<long>(drawn.size()));
}

// The camera threads this process has, by the name they give themselves.
int cameraThreads()
{
    int count = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name == "varnok-camera";
    }
    return count;
}

// A thread that said it ended is gone from the process a moment later.
bool noCameraThreadLeft()
{
    return eventually([] { return cameraThreads() == 0; });
}

struct Format {
    FrameSize size;
    bool jpeg;  // full-range pictures
};

TEST(V4l2Camera, TwentyStartsAndStopsLeaveEveryKeptFrameWholeAndNoThreadBehind)
{
    for (const Format format : {Format{{640, 480}, false}, Format{{1280, 720}, true}}) {
        CameraDouble camera;
        CameraMonitor m;
        m.form->cameraChoice.frameSize = format.size;
        std::vector<std::shared_ptr<const CameraFrame>> kept;
        std::vector<Picture> grabbed;
        for (int cycle = 0; cycle < 20; ++cycle) {
            m.startCamera();
            ASSERT_EQ(m.form->BitBtn5.caption(), "停止") << cycle;
            ASSERT_TRUE(m.waitFor(
                [&] {
                    const auto& shown = m.form->Panel1.picture().frame;
                    return shown && (kept.empty() || shown != kept.back());
                },
                std::chrono::seconds(5)));
            kept.push_back(m.form->Panel1.picture().frame);
            m.form->GrabFrame(m.form->Image2, true);
            grabbed.push_back(m.form->Image2.picture);
            m.pressStartStop();
            ASSERT_EQ(m.form->BitBtn5.caption(), "啟動") << cycle;
        }
        EXPECT_TRUE(ThreadedSource::waitForCameraThreads(std::chrono::seconds(10)));
        EXPECT_TRUE(noCameraThreadLeft());
        for (const auto& frame : kept)
            expectWhole(*frame, format.jpeg);
        for (const Picture& picture : grabbed)
            EXPECT_EQ(std::get<Frame24>(picture).width(), format.size.width);
        EXPECT_EQ(m.dialogs.boxes.size(), 1u) << "only the start-up notice";
    }
}

TEST(V4l2Camera, ANewSizeInTheFormatDialogWhilePreviewingLeavesTheOldFramesWhole)
{
    CameraDouble camera;
    CameraMonitor m;
    m.startCamera();
    ASSERT_TRUE(m.waitFor([&] { return m.form->Panel1.picture().frame != nullptr; }, std::chrono::seconds(5)));
    const auto before = m.form->Panel1.picture().frame;
    for (const Format format : {Format{{1280, 720}, true}, Format{{320, 240}, false}}) {
        m.chooseSize(format.size);
        const std::string caption = std::to_string(format.size.width) + "x" + std::to_string(format.size.height);
        EXPECT_EQ(m.form->Label13.caption(), caption);
        EXPECT_TRUE(m.logged("影像解析度改為" + caption));
        ASSERT_TRUE(m.waitFor(
            [&] {
                const auto& shown = m.form->Panel1.picture().frame;
                return shown && shown->size() == format.size;
            },
            std::chrono::seconds(5)));
        expectWhole(*m.form->Panel1.picture().frame, format.jpeg);
    }
    expectWhole(*before, false);
}

TEST(V4l2Camera, TheSecondsKeptBeforeAChangeOutliveTheCamera)
{
    for (const Format format : {Format{{640, 480}, false}, Format{{1280, 720}, true}}) {
        CameraDouble camera;
        CameraCatalog catalog;
        auto source = catalog.sourceAt(0);
        ASSERT_TRUE(source && source->open(format.size));
        source->keepPreRoll(1, 10);
        const std::uint64_t from = source->newest().number;
        ASSERT_TRUE(eventually([&] { return source->newest().number >= from + 45; })) << "a second and a half of frames";
        source->close();
        ASSERT_TRUE(ThreadedSource::waitForCameraThreads(std::chrono::seconds(10)));
        const std::uint64_t newest = source->newest().number;
        const std::vector<NumberedFrame> kept = source->takePreRoll();
        source.reset();  // the reader, its buffers' pool and the latest frame are gone
        ASSERT_FALSE(kept.empty()) << format.size.width;
        EXPECT_LE(kept.size(), 10u) << "a second at 10 frames a second";
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_LT(kept[i].number, newest);
            if (i > 0) {
                EXPECT_GE(kept[i].number, kept[i - 1].number) << "in order";
            }
            EXPECT_EQ(kept[i].frame->size(), format.size);
            expectWhole(*kept[i].frame, format.jpeg);
        }
    }
}

// The newest file of the folder.
std::string onlyRecording(const fs::path& folder)
{
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder))
        found = entry.path().string();
    return found;
}

TEST(V4l2Camera, UnpluggedDuringAClipTheClipEndsWholeAndTheCameraComesBack)
{
    CameraDouble camera;
    CameraMonitor m;
    TempFolder folder;
    m.form->useSaveFolder(folder.path().string());
    m.form->Edit3.setText("10");
    m.startCamera();
    m.form->runEvent([&] {
        m.form->CheckBox2.setChecked(true);
        m.form->CheckBox4.setChecked(true);
    });
    m.respondToArmedChange();
    ASSERT_TRUE(m.form->recordingClip());
    m.waitFor([] { return false; }, std::chrono::milliseconds(500));
    camera.write("unplug_after=1\n");
    ASSERT_TRUE(m.untilClipClosed());
    camera.write("");
    ASSERT_TRUE(m.waitFor([&] { return m.logged("攝影機恢復..."); }, std::chrono::seconds(10)));
    const std::string clip = onlyRecording(folder.path());
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(decodeErrors(clip), "");
    EXPECT_NE(probeVideo(clip, "nb_read_frames"), "nb_read_frames=0\n");
}

// The camera started, and a compressed recording of it running into the folder.
struct Recording {
    CameraDouble camera;
    CameraMonitor m;
    TempFolder folder;
    std::string file = (folder.path() / "recording.avi").string();
    CaptureWindow* window = nullptr;

    // At the size and with the compression given, else as the camera starts.
    explicit Recording(std::optional<FrameSize> size = {}, std::optional<Compression> compression = {})
    {
        m.startCamera();
        if (size)
            m.chooseSize(*size);
        window = m.form->state.CaptureWnd.get();
        if (compression)
            window->setCompression(*compression);
        window->setCaptureFile(file);
        window->sequence();
    }
    // `count` more frames came from the camera.
    bool framesCame(std::uint64_t count)
    {
        const std::uint64_t from = window->newestFrame().number;
        return m.waitFor([&] { return window->newestFrame().number >= from + count; }, std::chrono::seconds(10));
    }
};

TEST(V4l2Camera, UnpluggedDuringACompressedRecordingTheFileStaysWholeAcrossTheReturn)
{
    Recording run;
    CaptureWindow& window = *run.window;
    ASSERT_TRUE(run.framesCame(15));
    run.camera.write("unplug_after=1\n");
    ASSERT_TRUE(run.m.waitFor([&] { return window.cameraLost(); }, std::chrono::seconds(10)));
    run.camera.write("");
    ASSERT_TRUE(run.m.waitFor([&] { return !window.cameraLost(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(run.framesCame(15));
    window.stop();
    EXPECT_EQ(run.m.finishedRecordings(), std::vector<RecordingEnd>{RecordingEnd{}}) << "it ran to its end";
    EXPECT_EQ(decodeErrors(run.file), "");
    EXPECT_NE(probeVideo(run.file, "nb_read_frames"), "nb_read_frames=0\n");
}

// The camera reopens at the new size: the recording of the old one ends
// there, whole.
TEST(V4l2Camera, ANewSizeWhileACompressedRecordingRunsEndsItWhole)
{
    Recording run;
    CaptureWindow& window = *run.window;
    ASSERT_TRUE(run.framesCame(10));
    run.m.chooseSize({1280, 720});
    ASSERT_TRUE(run.framesCame(1));
    EXPECT_EQ(window.newestFrame().frame->size(), (FrameSize{1280, 720}));
    ASSERT_TRUE(run.m.waitFor([&] { return !window.finishing(); }, std::chrono::seconds(60)));
    EXPECT_EQ(decodeErrors(run.file), "");
    EXPECT_EQ(probeVideo(run.file, "width,height"), "width=640\nheight=480\n");
}

TEST(V4l2Camera, AMotionJpegRecordingOfItsMotionJpegKeepsTheFramesItSent)
{
    // The double's pictures are libjpeg's at quality 90: a recording about as fine keeps them.
    Recording run(FrameSize{1280, 720}, Compression{VideoCodec::MotionJpeg, 90});
    CaptureWindow& window = *run.window;
    ASSERT_EQ(window.streamFormat(), "MJPEG 1280x720 30");
    ASSERT_TRUE(run.framesCame(10));
    window.stop();
    EXPECT_EQ(run.m.finishedRecordings(), std::vector<RecordingEnd>{RecordingEnd{}});
    std::vector<std::string> sent;  // the pattern's frames repeat every five
    for (std::uint64_t n = 0; n < 5; ++n) {
        const fake_frame frame = fake_camera_frame(V4L2_PIX_FMT_MJPEG, 1280, 720, n);
        sent.emplace_back(reinterpret_cast<const char*>(frame.bytes), frame.size);
        std::free(frame.bytes);
    }
    const std::string bytes = fileText(run.file);
    std::istringstream packets(commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=size,pos "
                                             "-of csv=p=0 '" + run.file + "'"));
    int count = 0;
    char comma = 0;
    for (std::size_t size = 0, pos = 0; packets >> size >> comma >> pos; ++count)
        EXPECT_NE(std::ranges::find(sent, bytes.substr(pos, size)), sent.end()) << "packet " << count;
    // A tick the loaded machine let pass is an empty chunk, no packet: how
    // many there are depends on the machine, that each is a sent frame not.
    EXPECT_GT(count, 0);
    EXPECT_EQ(decodeErrors(run.file), "");
}

TEST(V4l2Camera, FiftyStartsAndTenUnplugsWhileMonitoringLeaveNoThreadAndTheMemoryAsItWas)
{
    CameraDouble camera;
    CameraMonitor m;
    [[maybe_unused]] double residentAfterTen = 0;
    for (int cycle = 0; cycle < 50; ++cycle) {
        m.startCamera();
        ASSERT_EQ(m.form->BitBtn5.caption(), "停止") << cycle;
        ASSERT_TRUE(m.waitFor([&] { return m.form->Panel1.picture().frame != nullptr; }, std::chrono::seconds(5)));
        m.pressStartStop();
        if (cycle == 9)
            residentAfterTen = residentMiB();
    }
#ifndef __SANITIZE_ADDRESS__  // whose quarantine holds freed memory on purpose
    EXPECT_LT(residentMiB() - residentAfterTen, 16) << "what a start and a stop take, they give back";
#endif
    m.startCamera();
    m.form->runEvent([&] { m.form->CheckBox2.setChecked(true); });
    for (int unplug = 0; unplug < 10; ++unplug) {
        const std::size_t losses = countOf(m.form->Memo1.text(), "攝影機訊號中斷...");
        camera.write("unplug_after=1\n");
        ASSERT_TRUE(m.waitFor([&] { return countOf(m.form->Memo1.text(), "攝影機訊號中斷...") > losses; },
                              std::chrono::seconds(10)));
        camera.write("");
        ASSERT_TRUE(m.waitFor([&] { return countOf(m.form->Memo1.text(), "攝影機恢復...") > losses; },
                              std::chrono::seconds(40)));
    }
    m.pressStartStop();
    EXPECT_TRUE(ThreadedSource::waitForCameraThreads(std::chrono::seconds(10)));
    EXPECT_TRUE(noCameraThreadLeft());
}

}  // namespace
}  // namespace varnok::test
