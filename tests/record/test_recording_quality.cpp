// The quality chosen for a compressed recording reaches its frames: files
// grow with it, and the default matches ffmpeg's own -q:v 9.
#include "record/CompressedRecorder.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <random>

namespace varnok::test {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Frame n: a grainy scene that drifts a little from one frame to the next.
Frame24 sceneFrame(int n)
{
    Frame24 frame(kWidth, kHeight);
    std::minstd_rand grain(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < 3 * kWidth; ++x)
            frame.scanLine(y)[x] = static_cast<std::uint8_t>((x / 3 + y + 2 * n) % 200 + (grain() & 0x1F));
    return frame;
}

// A camera whose every look gives the next frame of the scene, so that the
// recorder encodes frames 1, 2, 3, ... in order.
class SceneFeed : public FrameFeed {
public:
    FrameSize frameSize() const override { return {kWidth, kHeight}; }
    double framesPerSecond() const override { return 30; }
    NumberedFrame newest() const override
    {
        const int n = ++looks_;
        return {bitmapFrame(sceneFrame(n)), static_cast<std::uint64_t>(n)};
    }

private:
    mutable std::atomic<int> looks_{0};
};

struct Recorded {
    std::uintmax_t bytes;
    std::int64_t frames;
};

// A second of the scene's frames, however long a loaded machine takes to
// encode them.
Recorded record(const fs::path& file, Compression compression)
{
    SceneFeed camera;
    CompressedRecorder recorder(file.string(), camera, compression);
    EXPECT_TRUE(eventually([&] { return recorder.stats().encoded >= 30; }));
    EXPECT_EQ(recorder.stop(), RecordingEnd{});
    return {fs::file_size(file), recorder.stats().encoded};
}

TEST(RecordingQuality, FilesGrowWithTheQualityForEachCodec)
{
    TempFolder folder;
    for (const VideoCodec codec : {VideoCodec::Mpeg4Part2, VideoCodec::MotionJpeg}) {
        double lastPerFrame = 0;
        for (const int quality : {1, 75, 100}) {
            const Recorded r = record(folder.path() / "q.avi", Compression{codec, quality});
            ASSERT_GE(r.frames, 30);
            const double perFrame = static_cast<double>(r.bytes) / static_cast<double>(r.frames);
            EXPECT_GT(perFrame, lastPerFrame * 1.2) << "quality " << quality << ", codec " << static_cast<int>(codec);
            lastPerFrame = perFrame;
        }
    }
}

TEST(RecordingQuality, TheDefaultIsFfmpegsQuantiserNine)
{
    TempFolder folder;
    const Recorded ours = record(folder.path() / "ours.avi", Compression{});
    ASSERT_GE(ours.frames, 30);
    const fs::path raw = folder.path() / "scene.bgr";
    {
        std::ofstream out(raw, std::ios::binary);
        for (int n = 1; n <= ours.frames; ++n) {
            const Frame24 frame = sceneFrame(n);
            for (int y = 0; y < kHeight; ++y)  // top row first
                out.write(reinterpret_cast<const char*>(frame.scanLine(y)), 3 * kWidth);
        }
    }
    const fs::path theirs = folder.path() / "theirs.avi";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s 320x240 -r 30 -i " + raw.string() +
                           " -c:v mpeg4 -q:v 9 -g 30 -pix_fmt yuv420p " + theirs.string())
                              .c_str()),
              0);
    const double ratio = static_cast<double>(ours.bytes) / static_cast<double>(fs::file_size(theirs));
    EXPECT_NEAR(ratio, 1.0, 0.15) << ours.bytes << " bytes against ffmpeg's " << fs::file_size(theirs);
}

}  // namespace
}  // namespace varnok::test
