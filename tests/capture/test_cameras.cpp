// Real cameras: the built-in demo scene and video files read through FFmpeg.
#include "capture/CameraCatalog.h"
#include "capture/DemoScene.h"
#include "support/FreshFrame.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

// The colour of pixel (x, y) in frame n of the test videos.
std::uint8_t channel(int x, int y, int n, int c)
{
    return static_cast<std::uint8_t>(c == 0 ? x * 7 + n * 13 : c == 1 ? y * 11 + n * 3 : (x + y) * 5 + n * 29);
}

Frame24 expectedFrame(int width, int height, int n)
{
    Frame24 frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                frame.scanLine(y)[3 * x + c] = channel(x, y, n, c);
    return frame;
}

fs::path makeClip(const fs::path& folder, int width, int height, int frames)
{
    return makeVideo(folder, "clip" + std::to_string(width), width, height, 10, frames, channel);
}

int frameNumberOf(const Frame24& frame)
{
    // Blue of pixel (0, 0) is 13 n; the frames used here keep it below 256.
    return frame.scanLine(0)[0] / 13;
}

TEST(FileCamera, PlaysTheFileFrameByFrameInTheBottomUpLayout)
{
    for (const int width : {320, 321}) {
        TempFolder folder;
        const int height = 9;
        const int frames = 12;
        CameraCatalog cameras(makeClip(folder.path(), width, height, frames).string());
        auto camera = cameras.sourceAt(0);
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(camera->open()) << width;
        EXPECT_EQ(camera->frameSize(), (FrameSize{width, height}));

        int previous = -1;
        std::uint64_t number = 0;
        for (int grab = 0; grab < 5; ++grab) {
            const std::optional<Frame24> frame = freshFrame(*camera, number);
            ASSERT_TRUE(frame.has_value()) << width;
            const int n = frameNumberOf(*frame);
            EXPECT_GT(n, previous) << "each grab a newer frame";
            EXPECT_EQ(*frame, expectedFrame(width, height, n)) << "width " << width << ", frame " << n;
            // The buffer starts with the bottom row.
            EXPECT_EQ(frame->bits()[0], channel(0, height - 1, n, 0));
            previous = n;
        }
        camera->close();
    }
}

TEST(FileCamera, LoopsAtTheEnd)
{
    TempFolder folder;
    CameraCatalog cameras(makeClip(folder.path(), 16, 4, 3).string());
    auto camera = cameras.sourceAt(0);
    ASSERT_TRUE(camera->open());
    bool sawRestart = false;
    int previous = -1;
    std::uint64_t number = 0;
    for (int grab = 0; grab < 8 && !sawRestart; ++grab) {
        const auto frame = freshFrame(*camera, number);
        ASSERT_TRUE(frame.has_value());
        sawRestart = frameNumberOf(*frame) < previous;
        previous = frameNumberOf(*frame);
    }
    EXPECT_TRUE(sawRestart);
    EXPECT_FALSE(camera->lost());
}

TEST(FileCamera, AStillPictureStaysOnAsItIsAndIsNotALostCamera)
{
    TempFolder folder;
    const std::string still = (folder.path() / "door.jpg").string();
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 '" + still + "'").c_str()), 0);
    auto camera = CameraCatalog(still).sourceAt(0);
    ASSERT_TRUE(camera->open());
    const NumberedFrame first = camera->newest();
    std::uint64_t number = first.number;
    for (int frame = 0; frame < 30; ++frame)
        ASSERT_TRUE(freshFrame(*camera, number).has_value()) << "delivered again and again, " << frame;
    EXPECT_FALSE(camera->lost());
    EXPECT_EQ(camera->newest().frame, first.frame) << "the very same picture";
    EXPECT_EQ(camera->grab()->width(), 64);
}

TEST(FileCamera, UnreadableOrMissingFilesDoNotConnect)
{
    TempFolder folder;
    const fs::path notVideo = folder.path() / "notes.txt";
    std::ofstream(notVideo) << "not a video";
    EXPECT_FALSE(CameraCatalog(notVideo.string()).sourceAt(0)->open());
    EXPECT_EQ(CameraCatalog((folder.path() / "missing.avi").string()).sourceAt(0), nullptr);
    EXPECT_FALSE(CameraCatalog((folder.path() / "missing.avi").string()).nameAt(0).has_value());
}

TEST(DemoCamera, ConnectsAndChangesOverTime)
{
    CameraCatalog cameras(CameraCatalog::kDemo);
    EXPECT_EQ(cameras.nameAt(0), "Varnok 示範攝影機");
    auto camera = cameras.sourceAt(0);
    ASSERT_TRUE(camera->open());
    EXPECT_EQ(camera->frameSize(), (FrameSize{640, 480}));
    std::uint64_t number = 0;
    const auto first = freshFrame(*camera, number);
    const auto second = freshFrame(*camera, number);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second) << "sensor noise moves";
    EXPECT_EQ(camera->offeredSizes(), (std::vector<OfferedSize>{{{320, 240}, 30}, {{640, 480}, 30}}));
    ASSERT_TRUE(camera->setFrameSize({320, 240}));
    EXPECT_EQ(camera->grab()->width(), 320);
}

TEST(DemoScene, SameSeedSameFramesAndAFigureCrosses)
{
    const DemoScene scene({160, 120}, 7);
    const int fps = DemoScene::kFramesPerSecond;
    EXPECT_EQ(scene.render(5), DemoScene({160, 120}, 7).render(5));

    // Mean absolute difference of the blue channel to a quiet frame.
    auto change = [&](std::int64_t frame) {
        const Frame24 quiet = scene.render(0);
        const Frame24 other = scene.render(frame);
        long sum = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x)
                sum += std::abs(quiet.scanLine(y)[3 * x] - other.scanLine(y)[3 * x]);
        return sum / (160.0 * 120.0);
    };
    EXPECT_LT(change(8), 3.0) << "noise only";
    EXPECT_GT(change(16 * fps), 5.0) << "the figure is in the picture";
    EXPECT_FALSE(DemoScene::figureVisible(10 * fps));
    EXPECT_TRUE(DemoScene::figureVisible(DemoScene::kCycleSeconds * fps + 15 * fps));
}

}  // namespace
}  // namespace varnok::test
