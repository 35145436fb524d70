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
    // The sum is cut to a byte, so it wraps at 256. Each byte moves by 5 from frame to frame, and
    // a picture comes back only after 256 frames; the longest clip compared has 101, so a dropped
    // or doubled frame shows.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            for (int c = 0; c < 3; ++c)
                frame.scanLine(y)[3 * x + c] = static_cast<std::uint8_t>(x * (c + 2) + y + n * 5);
    return frame;
}

// The frame's pixels from the top row down, without row filler.
std::string topDown(const Frame24& frame)
{
    // Rows are copied one at a time because filler may follow each. A row of 321 pixels gives 963
    // bytes, as in ffmpeg's bgr24 output, so whole clips compare as strings.
    std::string bytes;
    for (int y = 0; y < frame.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(frame.scanLine(y)), static_cast<std::size_t>(frame.width()) * 3);
    return bytes;
}

// A monitor with frame-sequence mode on and an armed change waiting, over a
// camera that runs by itself on the virtual clock, at 10 frames a second
// unless told otherwise.
struct ClipRun : FormFixture {
    TempFolder folder;
    std::shared_ptr<ScriptedFeed> camera;
    // In milliseconds of the virtual clock. firstFrame() turns it into a frame number and cuts the
    // fraction: 2560 ms at 10 frames a second gives frame 25.
    std::int64_t clipStart = 0;

    explicit ClipRun(FrameSize size, double framesPerSecond = 10,
                     std::function<Frame24(FrameSize, int)> frameAt = cameraFrame)
        : camera(cameras.answerAt(0, size))
    {
        camera->framesPerSecond = framesPerSecond;
        // The size is read from the camera at each frame, not from the constructor's argument, so
        // a test that changes camera->size gets frames of the new size.
        camera->produce = [this, frameAt](int n) { return frameAt(camera->size, n); };
        camera->liveClock = [this] { return clock.nowMs(); };
        startUp();
        pressStartStop();
        form->state.SavePath = folder.path().string();
        // Ticked with the length still at its start value. Tests write Edit3 afterwards and get
        // clips of that length, so the length that counts is the one read when the clip starts.
        form->CheckBox4.setChecked(true);
    }
    // Starts the clip; the first frame is the camera's newest at that moment.
    void startClip()
    {
        respondToArmedChange();
        clipStart = clock.nowMs();
    }
    std::vector<fs::path> clips() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            found.push_back(entry.path());
        return found;
    }
    // The number of the camera's frame that was newest when the clip began.
    int firstFrame() const { return static_cast<int>(clipStart * camera->framesPerSecond / 1000); }
};

TEST(FrameSequence, ClipsOfTenTimesTheLengthPlusOneFrames)
{
    struct Case {
        const char* seconds;
        int frames;
        int width;
    };
    // A clip has a frame at both ends: 1 s is 10 steps and so 11 frames, and 0 s still gives one.
    // Rows of 320 pixels take 960 bytes, a multiple of four; rows of 321 take 963, which is not,
    // so filler leaking into the pixels would show.
    for (const Case& c : {Case{"0", 1, 320}, Case{"1", 11, 321}, Case{"10", 101, 320}, Case{"10", 101, 321}}) {
        ClipRun run({c.width, 24});
        run.form->Edit3.setText(c.seconds);
        run.startClip();
        ASSERT_TRUE(run.untilClipClosed());
        const auto clips = run.clips();
        ASSERT_EQ(clips.size(), 1u) << c.seconds;
        EXPECT_EQ(clips[0].filename().string(), run.form->Label9.caption() + ".avi");
        EXPECT_EQ(probeVideo(clips[0].string(), "codec_name,width,height,r_frame_rate,nb_read_frames"),
                  "codec_name=rawvideo\nwidth=" + std::to_string(c.width) +
                      "\nheight=24\nr_frame_rate=10/1\nnb_read_frames=" + std::to_string(c.frames) + "\n")
            << c.seconds << " s at width " << c.width;
        std::string expected;
        for (int n = 0; n < c.frames; ++n)
            expected += topDown(cameraFrame({c.width, 24}, run.firstFrame() + n));
        // Comparing inside EXPECT_TRUE keeps a failure from printing both strings: 101 frames of
        // 321 x 24 pixels are 2334312 bytes.
        EXPECT_TRUE(commandOutput("ffmpeg -v error -i '" + clips[0].string() + "' -f rawvideo -pix_fmt bgr24 -") ==
                    expected)
            << "decoded pixels, width " << c.width;
        EXPECT_EQ(run.form->state.RecordArmed, 1) << "a clip leaves the response armed";
        EXPECT_TRUE(run.form->Memo1.text().ends_with(run.form->Label9.caption() + " \r\n\n"));
    }
}

// Frame n of the camera carries its number in its first pixel.
Frame24 frameNumbered(FrameSize size, int n)
{
    Frame24 frame = ScriptedFeed::greyFrame(size, 128);
    // Two bytes, low one first, since one byte ends at 255 and a 10 s clip at 30 F/s spans 300
    // frames. Frame 300 is stored as 44 and 1.
    frame.scanLine(0)[0] = static_cast<std::uint8_t>(n & 0xFF);
    frame.scanLine(0)[1] = static_cast<std::uint8_t>(n >> 8);
    return frame;
}

// The camera frame numbers of a clip of 8 x 4 pixel frames, in order.
std::vector<int> frameNumbersOf(const fs::path& clip)
{
    const std::string bytes = commandOutput("ffmpeg -v error -i '" + clip.string() + "' -f rawvideo -pix_fmt bgr24 -");
    constexpr std::size_t kFrameBytes = 8 * 4 * 3;
    std::vector<int> numbers;
    // A cut-off last frame is left out. The casts matter because char may be signed: a byte of 200
    // would otherwise turn negative and spoil the number.
    for (std::size_t at = 0; at + kFrameBytes <= bytes.size(); at += kFrameBytes)
        numbers.push_back(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8);
    return numbers;
}

TEST(FrameSequence, ClipsTakeOneFrameEachTenthOfASecondOfCameraTime)
{
    struct Case {
        double framesPerSecond;
        int step;  // camera frames from one clip frame to the next
    };
    // At 30 F/s a tenth of a second is 3 camera frames. At 5 F/s it is half a frame, so there is
    // no fixed step and 0 selects the other check below.
    for (const Case& c : {Case{30, 3}, Case{5, 0}}) {
        ClipRun run({8, 4}, c.framesPerSecond, frameNumbered);
        run.startClip();
        ASSERT_TRUE(run.untilClipClosed());
        const auto clips = run.clips();
        ASSERT_EQ(clips.size(), 1u);
        const std::vector<int> numbers = frameNumbersOf(clips[0]);
        ASSERT_EQ(numbers.size(), 101u) << c.framesPerSecond << " F/s";
        // 101 frames make 100 steps of a tenth: 300 camera frames at 30 F/s or 50 at 5 F/s, both
        // 10 s. The tolerance of 0.2 s is one frame of the slower camera.
        const double span = (numbers.back() - numbers.front()) / c.framesPerSecond;
        EXPECT_NEAR(span, 10.0, 0.2) << c.framesPerSecond << " F/s: seconds of camera time the clip covers";
        for (std::size_t i = 1; i < numbers.size(); ++i) {
            const int step = numbers[i] - numbers[i - 1];
            if (c.step > 0) {
                EXPECT_EQ(step, c.step) << "frame " << i;
            } else if (i > 1) {  // a slower camera: each of its frames twice
                // The last two steps must add up to 1, so they alternate between 0 and 1, as in 7,
                // 7, 8, 8. Frame 1 has no earlier step to add.
                EXPECT_EQ(step + numbers[i - 1] - numbers[i - 2], 1) << "frame " << i;
            }
        }
    }
}

TEST(FrameSequence, OtherHandlersWaitForTheClipWhileTheWindowGoesOn)
{
    ClipRun run({32, 8});
    TForm1& f = *run.form;
    f.CheckBox2.setChecked(true);
    f.Edit3.setText("3");
    run.startClip();
    f.Timer2.setEnabled(true);  // measuring, due several times during the clip
    bool clicked = false;
    f.runEvent([&] { clicked = true; });
    const std::string clock = f.StatusBar1.panelText(0);
    // Two of the clip's three seconds, so the checks below run while it is still being recorded.
    run.clock.advance(2000);
    EXPECT_FALSE(clicked) << "the click waits";
    EXPECT_EQ(run.camera->grabs, 0) << "no measuring during the clip";
    EXPECT_NE(f.StatusBar1.panelText(0), clock) << "the status bar clock runs";

    ASSERT_TRUE(run.untilClipClosed());
    EXPECT_TRUE(clicked);
    EXPECT_EQ(run.camera->grabs, 1) << "the measuring that waited ran once when the clip was closed";
}

TEST(FrameSequence, NegativeLengthKeepsAClipWithoutFrames)
{
    ClipRun run({32, 8});
    // Ten times -1 plus one is -9, so no frame is due, but the file is still created and closed.
    run.form->Edit3.setText("-1");
    run.startClip();
    ASSERT_TRUE(run.untilClipClosed());
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    const std::string probed = probeVideo(clips[0].string(), "codec_type,width,nb_read_frames");
    // With no frame read, ffprobe may print the count as 0 or as N/A.
    EXPECT_TRUE(probed == "codec_type=video\nwidth=32\nnb_read_frames=0\n" ||
                probed == "codec_type=video\nwidth=32\nnb_read_frames=N/A\n")
        << probed;
}

TEST(FrameSequence, ALengthThatIsNoNumberOrTooLongLeavesNoFile)
{
    // The first text fails to parse. The second fits a 32-bit int, but ten times it, 3000000000,
    // is past the limit of 2147483647.
    for (const char* text : {"ten", "300000000"}) {
        ClipRun run({32, 8});
        run.form->Edit3.setText(text);
        run.startClip();
        EXPECT_FALSE(run.form->recordingClip());
        EXPECT_TRUE(run.clips().empty()) << text;
        ASSERT_EQ(run.dialogs.boxes.size(), 2u) << text;
        EXPECT_FALSE(run.form->Timer3.enabled());
    }
}

TEST(FrameSequence, ALostCameraKeepsTheFramesSoFar)
{
    ClipRun run({32, 8});
    run.startClip();
    run.clock.advance(500);  // frames 0 to 5 taken
    run.camera->lost = true;
    ASSERT_TRUE(run.untilClipClosed());
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(probeVideo(clips[0].string(), "nb_read_frames"), "nb_read_frames=6\n");
    EXPECT_EQ(run.dialogs.boxes.back().icon, BoxIcon::Stop);
    EXPECT_EQ(run.dialogs.boxes.back().text, "擷取影像失敗：攝影機訊號中斷，正在重新連接");
}

TEST(FrameSequence, AFrameOfAnotherSizeEndsTheClip)
{
    ClipRun run({32, 8});
    run.startClip();
    // 250 ms falls between the frames due at 200 and 300 ms, so the change of size cannot coincide
    // with a frame being taken.
    run.clock.advance(250);  // frames 0 to 2 fit the clip
    run.camera->size = {64, 16};
    ASSERT_TRUE(run.untilClipClosed());
    const auto clips = run.clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(probeVideo(clips[0].string(), "width,nb_read_frames"), "width=32\nnb_read_frames=3\n");
    EXPECT_TRUE(run.form->Memo1.text().ends_with("影像大小改變，影片提前結束...\r\n\n"));
}

TEST(FrameSequence, AFolderThatIsGoneIsReportedAndTheMonitorGoesOn)
{
    ClipRun run({32, 8});
    // Changed after the mode was ticked, so the failure comes only when the clip is started.
    run.form->state.SavePath = (run.folder.path() / "gone").string();
    run.startClip();
    EXPECT_FALSE(run.form->recordingClip());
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
    // Reading 'x' as a length throws. runEvent() catches that and shows a box; a bare setChecked()
    // would let the exception end the test.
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
        // With kCreate these fields describe the file to be made, so they are set before
        // OpenAVIFile(). With kRead it fills them from the file instead.
        writer.Rate = 10;
        writer.Width = 33;
        writer.Height = 5;
        writer.OpenAVIFile(path, TMyAVI::kCreate);
        for (int n = 0; n < 4; ++n)
            writer.WriteFrame(cameraFrame({33, 5}, n));
        writer.Finish();
        // A row of 33 pixels is 99 bytes and the size counts 5 of them, 495, without rounding each
        // row up to 100.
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
    // One box in all: the unknown mode is told in a box without throwing, and the writer and
    // reader before it showed none.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "DEBUG MSG");
    EXPECT_EQ(dialogs.boxes[0].text, "ERROR: OpenAVIFile() can't open any file.");
}

}  // namespace
}  // namespace varnok::test
