// Clips written on the clip writer's thread, read back with ffprobe.
#include "record/ClipWriter.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/FakeDialogs.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

namespace varnok::test {
namespace {

// Hands an opened TMyAVI to a ClipWriter, queues shared frames on it and reads the file back once
// the writer is destroyed or reports that it has finished. One test relies on destruction alone to
// flush the queue, the other on finish() and a poll, then looks at the stored error and the frame
// count.
std::unique_ptr<TMyAVI> openClip(Dialogs& dialogs, const fs::path& path, int width, int height)
{
    auto clip = std::make_unique<TMyAVI>(dialogs);
    clip->Rate = 10;
    clip->Width = width;
    clip->Height = height;
    clip->OpenAVIFile(path.string(), TMyAVI::kCreate);
    return clip;
}

std::shared_ptr<const CameraFrame> filled(int width, int height, std::uint8_t level)
{
    Frame24 frame(width, height);
    for (int y = 0; y < height; ++y)
        std::fill_n(frame.scanLine(y), 3 * width, level);
    return bitmapFrame(std::move(frame));
}

// A failed ASSERT here returns from this helper only; the calling test carries on.
void waitUntilFinished(const ClipWriter& writer)
{
    ASSERT_TRUE(eventually([&] { return writer.finished(); }));
}

TEST(ClipWriter, EveryFrameGivenIsInTheFileEvenWhenTheWriterGoesBeforeFinishing)
{
    TempFolder folder;
    FakeDialogs dialogs;
    const fs::path path = folder.path() / "clip.avi";
    const auto dark = filled(16, 8, 10);
    const auto light = filled(16, 8, 200);
    {
        ClipWriter writer(openClip(dialogs, path, 16, 8), {}, 2);  // a short queue: writes wait for the disk
        // Frames 2, 5, 8 and so on are light, so a dropped or reordered frame breaks the pattern.
        for (int n = 0; n < 30; ++n)
            writer.write(n % 3 == 2 ? light : dark);
    }  // as when the window closes in the middle of a clip
    EXPECT_EQ(probeVideo(path.string(), "nb_frames,nb_read_frames"), "nb_frames=30\nnb_read_frames=30\n");
    const std::string pixels = commandOutput("ffmpeg -v error -i '" + path.string() + "' -f rawvideo -pix_fmt gray -");
    ASSERT_EQ(pixels.size(), 30u * 16 * 8);
    // One grey frame is 128 bytes. Comparing first pixels with frame 0, a dark one, avoids relying
    // on the exact grey levels ffmpeg produces.
    for (int n = 0; n < 30; ++n)
        EXPECT_EQ(pixels[static_cast<std::size_t>(n) * 16 * 8] == pixels[0], n % 3 != 2) << "frame " << n;
}

TEST(ClipWriter, AFullDiskStopsTheWritesAndKeepsTheWholeFrames)
{
    SmallDisk disk(300 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    FakeDialogs dialogs;
    const fs::path path = disk.path() / "clip.avi";
    ClipWriter writer(openClip(dialogs, path, 64, 48));
    const auto frame = filled(64, 48, 77);
    // At 9,216 bytes a frame the disk fills by the 34th, yet write() must not throw; the failure
    // is kept for error().
    for (int n = 0; n < 100; ++n)
        writer.write(frame);
    writer.finish();
    waitUntilFinished(writer);
    ASSERT_TRUE(writer.error());
    EXPECT_THROW(std::rethrow_exception(writer.error()), FileWriteError);
    // Read only after the writer has finished, when the count no longer changes.
    const std::int32_t kept = writer.clip().FrameIndex;
    EXPECT_GT(kept, 10);
    EXPECT_LT(kept, 100);
    EXPECT_EQ(decodeErrors(path.string()), "");
    EXPECT_EQ(probeVideo(path.string(), "nb_frames"), "nb_frames=" + std::to_string(kept) + "\n");
}

}  // namespace
}  // namespace varnok::test
