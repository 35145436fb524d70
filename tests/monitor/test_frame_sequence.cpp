// Frame-sequence clips recorded by the response, read back with ffprobe and
// decoded with ffmpeg.
#include "record/TMyAVI.h"
#include "support/Command.h"
#include "support/FormFixture.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Frame n of the camera: every byte depends on place, channel and n.
Frame24 cameraFrame(FrameSize size, int n)
{
    Frame24 frame(size.width, size.height);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c)
                frame.scanLine(y)[3 * x + c] = static_cast<std::uint8_t>(x * (c + 2) + y + n * 5);
    return frame;
}

// The frame's pixels from the top row down, without row filler.
std::string topDown(const Frame24& frame)
{
    std::string bytes;
    for (int y = 0; y < frame.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(frame.scanLine(y)), static_cast<std::size_t>(frame.width()) * 3);
    return bytes;
}

// A monitor with frame-sequence mode on and an armed change waiting.
struct ClipRun : FormFixture {
    TempFolder folder;
    std::shared_ptr<ScriptedFeed> camera;
    int produced = 0;

    explicit ClipRun(FrameSize size) : camera(cameras.answerAt(0, size))
    {
        camera->produce = [this](int) { return cameraFrame(camera->size, produced++); };
        startUp();
        pressStartStop();
        form->state.SavePath = folder.path().string();
        form->CheckBox4.setChecked(true);
    }
    std::vector<fs::path> clips() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            found.push_back(entry.path());
        return found;
    }
};

TEST(FrameSequence, ClipsOfTenTimesTheLengthPlusOneFrames)
{
    struct Case {
        const char* seconds;
        int frames;
        int width;
    };
    for (const Case& c : {Case{"0", 1, 320}, Case{"1", 11, 321}, Case{"10", 101, 320}, Case{"10", 101, 321}}) {
        ClipRun run({c.width, 24});
        run.form->Edit3.setText(c.seconds);
        run.respondToArmedChange();
        const auto clips = run.clips();
        ASSERT_EQ(clips.size(), 1u) << c.seconds;
        EXPECT_EQ(clips[0].filename().string(), run.form->Label9.caption() + ".avi");
        EXPECT_EQ(probeVideo(clips[0].string(), "codec_name,width,height,r_frame_rate,nb_read_frames"),
                  "codec_name=rawvideo\nwidth=" + std::to_string(c.width) +
                      "\nheight=24\nr_frame_rate=10/1\nnb_read_frames=" + std::to_string(c.frames) + "\n")
            << c.seconds << " s at width " << c.width;
        std::string expected;
        for (int n = 0; n < c.frames; ++n)
            expected += topDown(cameraFrame({c.width, 24}, n));  // frame 0 came with the connect
        EXPECT_TRUE(commandOutput("ffmpeg -v error -i '" + clips[0].string() + "' -f rawvideo -pix_fmt bgr24 -") ==
                    expected)
            << "decoded pixels, width " << c.width;
        EXPECT_EQ(run.form->state.RecordArmed, 1) << "a clip leaves the response armed";
        EXPECT_TRUE(run.form->Memo1.text().ends_with(run.form->Label9.caption() + " \r\n\n"));
    }
}

TEST(FrameSequence, NegativeLengthKeepsAClipWithoutFrames)
{
    ClipRun run({32, 8});
    run.form->Edit3.setText("-1");
    run.respondToArmedChange();
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    const std::string probed = probeVideo(clips[0].string(), "codec_type,width,nb_read_frames");
    EXPECT_TRUE(probed == "codec_type=video\nwidth=32\nnb_read_frames=0\n" ||
                probed == "codec_type=video\nwidth=32\nnb_read_frames=N/A\n")
        << probed;
}

TEST(FrameSequence, ALengthThatIsNoNumberOrTooLongLeavesNoFile)
{
    for (const char* text : {"ten", "300000000"}) {
        ClipRun run({32, 8});
        run.form->Edit3.setText(text);
        run.respondToArmedChange();
        EXPECT_TRUE(run.clips().empty()) << text;
        ASSERT_EQ(run.dialogs.boxes.size(), 2u) << text;
        EXPECT_FALSE(run.form->Timer3.enabled());
    }
}

TEST(FrameSequence, AFailedGrabKeepsTheFramesSoFar)
{
    ClipRun run({32, 8});
    run.camera->produce = [&](int) {
        if (run.produced == 5)
            run.camera->lost = true;  // unplugged: frames 0 to 5 arrived, the next grab fails
        return cameraFrame(run.camera->size, run.produced++);
    };
    run.respondToArmedChange();
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(probeVideo(clips[0].string(), "nb_read_frames"), "nb_read_frames=6\n");
    EXPECT_EQ(run.dialogs.boxes.back().icon, BoxIcon::Stop);
}

TEST(FrameSequence, AFrameOfAnotherSizeEndsTheClip)
{
    ClipRun run({32, 8});
    run.camera->produce = [&](int) {
        if (run.produced == 3)
            run.camera->size = {64, 16};  // frames 0 to 2 fit the clip
        return cameraFrame(run.camera->size, run.produced++);
    };
    run.respondToArmedChange();
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(probeVideo(clips[0].string(), "width,nb_read_frames"), "width=32\nnb_read_frames=3\n");
    EXPECT_TRUE(run.form->Memo1.text().ends_with("影像大小改變，影片提前結束...\r\n\n"));
}

TEST(FrameSequence, AFolderThatIsGoneIsReportedAndTheMonitorGoesOn)
{
    ClipRun run({32, 8});
    run.form->state.SavePath = (run.folder.path() / "gone").string();
    run.respondToArmedChange();
    ASSERT_EQ(run.dialogs.boxes.size(), 2u);
    EXPECT_NE(run.dialogs.boxes[1].text.find("gone"), std::string::npos);
    EXPECT_FALSE(run.form->Timer3.enabled());
}

TEST(FrameSequence, ModeSwitchTable)
{
    FormFixture fx;
    fx.startUp();
    TForm1& f = *fx.form;
    f.CheckBox4.setChecked(true);
    EXPECT_TRUE(f.Memo1.text().ends_with("即時圖片錄影模式...系統將連續錄影10秒 (注意 為無壓縮格式)\r\n\n"));
    EXPECT_FALSE(f.CheckBox5.enabled());
    f.CheckBox4.setChecked(false);
    EXPECT_TRUE(f.Memo1.text().ends_with("取消即時圖片錄影模式...\r\n\n"));
    EXPECT_TRUE(f.CheckBox5.enabled());

    f.CheckBox3.setChecked(true);
    const std::string log = f.Memo1.text();
    f.CheckBox4.setChecked(true);
    EXPECT_EQ(f.Memo1.text(), log) << "with snapshots on, nothing is logged";
    EXPECT_FALSE(f.CheckBox5.enabled());

    f.CheckBox3.setChecked(false);
    f.CheckBox4.setChecked(false);
    f.Edit3.setText("x");
    f.runEvent([&] { f.CheckBox4.setChecked(true); });
    EXPECT_FALSE(f.CheckBox5.enabled()) << "disabled before the length is read";
    EXPECT_EQ(fx.dialogs.boxes.back().text, "'x' is not a valid integer value");
}

TEST(TMyAVI, ReadModeAndAnUnknownMode)
{
    TempFolder folder;
    FakeDialogs dialogs;
    const std::string path = (folder.path() / "clip.avi").string();
    {
        TMyAVI writer(dialogs);
        writer.Rate = 10;
        writer.Width = 33;
        writer.Height = 5;
        writer.OpenAVIFile(path, TMyAVI::kCreate);
        for (int n = 0; n < 4; ++n)
            writer.WriteFrame(cameraFrame({33, 5}, n));
        writer.Finish();
        EXPECT_EQ(writer.FrameFormat.biSizeImage, 33u * 5u * 3u);
    }
    TMyAVI reader(dialogs);
    reader.OpenAVIFile(path, TMyAVI::kRead);
    EXPECT_EQ(reader.Width, 33);
    EXPECT_EQ(reader.Height, 5);
    EXPECT_EQ(reader.FrameIndex, 4);
    EXPECT_EQ(reader.Rate, 10);
    EXPECT_EQ(reader.Bitmap.width(), 33);

    TMyAVI odd(dialogs);
    odd.OpenAVIFile(path, 2);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "DEBUG MSG");
    EXPECT_EQ(dialogs.boxes[0].text, "ERROR: OpenAVIFile() can't open any file.");
}

}  // namespace
}  // namespace varnok::test
