// The monitor's own files read back for playing: clips, compressed
// recordings and snapshots as its writers make them, whole, cut and foreign;
// frame counts checked against ffprobe's.
#include "capture/EventFileReader.h"
#include "support/Command.h"
#include "support/PlayedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace varnok::test {
namespace {

std::vector<EventFileReader::TimedFrame> readAll(EventFileReader& reader)
{
    const std::atomic<bool> stop{false};
    std::vector<EventFileReader::TimedFrame> frames;
    while (auto frame = reader.next(stop))
        frames.push_back(std::move(*frame));
    return frames;
}

std::unique_ptr<EventFileReader> openReader(const fs::path& path, const std::atomic<bool>& stop)
{
    std::string error;
    auto reader = EventFileReader::open(path.string(), stop, &error);
    EXPECT_TRUE(reader) << error;
    return reader;
}

// One of ffprobe's figures of the first video stream; 0 when it has none.
double probed(const fs::path& path, const std::string& key)
{
    const std::string line = probeVideo(path.string(), key);
    const auto equals = line.find('=');
    return equals == std::string::npos ? 0 : std::atof(line.c_str() + equals + 1);
}

// Cuts the file in the middle of its video packet `index`, as a full disk or
// a copy broken off leaves it.
void cutInsidePacket(const fs::path& path, int index)
{
    const std::string places = commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pos,size "
                                             "-of csv=p=0 '" + path.string() + "'");
    std::istringstream lines(places);
    std::string line;
    for (int n = 0; n <= index; ++n)
        ASSERT_TRUE(std::getline(lines, line)) << places;
    const auto comma = line.find(',');  // ffprobe's order: size, then place
    const std::uintmax_t size = std::stoull(line.substr(0, comma));
    const std::uintmax_t at = std::stoull(line.substr(comma + 1));
    fs::resize_file(path, at + size / 2);
}

TEST(EventFileReader, AClipGivesEveryFrameAsWrittenAtItsTime)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "clip.avi";
    const FrameSize size{40, 30};
    writeClip(clip, size, 10);
    const std::atomic<bool> stop{false};
    const auto reader = openReader(clip, stop);
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->still());
    EXPECT_EQ(reader->frameSize(), size);
    EXPECT_EQ(reader->frameCount(), 10);
    EXPECT_EQ(probed(clip, "nb_frames"), 10);
    EXPECT_DOUBLE_EQ(reader->durationSeconds(), 1.0);
    const auto frames = readAll(*reader);
    ASSERT_EQ(frames.size(), probed(clip, "nb_read_frames"));
    for (std::size_t n = 0; n < frames.size(); ++n) {
        EXPECT_TRUE(frames[n].frame->bitmap() == quartersFrame(size, static_cast<int>(n))) << "frame " << n;
        EXPECT_NEAR(frames[n].seconds, 0.1 * static_cast<double>(n), 1e-9) << "frame " << n;
    }
}

TEST(EventFileReader, EachRecordingGivesTheFramesFfprobeCountsInTimeOrder)
{
    for (const VideoCodec codec : {VideoCodec::Mpeg4Part2, VideoCodec::H264, VideoCodec::MotionJpeg}) {
        SCOPED_TRACE(static_cast<int>(codec));
        TempFolder folder;
        const fs::path recording = folder.path() / "recording.avi";
        writeRecording(recording, codec, 12);
        const std::atomic<bool> stop{false};
        const auto reader = openReader(recording, stop);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->frameCount(), probed(recording, "nb_frames"));
        EXPECT_NEAR(reader->durationSeconds(), probed(recording, "duration"), 1e-3);
        const auto frames = readAll(*reader);
        ASSERT_EQ(frames.size(), probed(recording, "nb_read_frames"));
        ASSERT_GE(frames.size(), 12u);
        EXPECT_EQ(frames.front().seconds, 0);
        for (std::size_t n = 1; n < frames.size(); ++n)
            EXPECT_GT(frames[n].seconds, frames[n - 1].seconds) << "frame " << n;
        EXPECT_LT(frames.back().seconds, reader->durationSeconds());
    }
}

TEST(EventFileReader, ACutFileGivesTheFramesBeforeTheCutAndThenEnds)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        bool knownFrames;  // each frame n is quartersFrame(size, n)
    };
    const FrameSize size{40, 30};
    const Case cases[] = {
        {"clip", [&](const fs::path& path) { writeClip(path, size, 10); }, true},
        {"H.264", [](const fs::path& path) { writeRecording(path, VideoCodec::H264, 20); }, false},
        {"Motion-JPEG", [](const fs::path& path) { writeRecording(path, VideoCodec::MotionJpeg, 20); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "cut.avi";
        c.write(file);
        const double whole = probed(file, "nb_read_frames");
        cutInsidePacket(file, static_cast<int>(whole) / 2);
        const std::atomic<bool> stop{false};
        const auto reader = openReader(file, stop);
        ASSERT_TRUE(reader);
        const auto frames = readAll(*reader);
        EXPECT_EQ(frames.size(), probed(file, "nb_read_frames"));
        EXPECT_GT(frames.size(), 0u);
        EXPECT_LT(static_cast<double>(frames.size()), whole);
        EXPECT_FALSE(reader->next(stop)) << "the end stays the end";
        for (std::size_t n = 0; c.knownFrames && n < frames.size(); ++n)
            EXPECT_TRUE(frames[n].frame->bitmap() == quartersFrame(size, static_cast<int>(n))) << "frame " << n;
    }
}

TEST(EventFileReader, AClipLeftOpenByACrashGivesItsWholeFrames)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "clip.avi";
    saveText(clip, unfinishedClip(12));
    const std::atomic<bool> stop{false};
    const auto reader = openReader(clip, stop);
    ASSERT_TRUE(reader);
    const auto frames = readAll(*reader);
    EXPECT_EQ(frames.size(), probed(clip, "nb_read_frames"));
    ASSERT_EQ(frames.size(), 11u) << "the last one is torn";
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const PictureBytes& shown = frames[n].frame->bitmap().bits();
        const auto written = framePicture(40, 30, static_cast<int>(n));  // rows of 120 bytes: no filler
        EXPECT_TRUE(std::equal(written.begin(), written.end(), shown.begin(), shown.end())) << "frame " << n;
    }
}

TEST(EventFileReader, AFileWithoutAPictureIsRefusedWithTheReason)
{
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        const char* reason;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "檔案不存在"},
        {"text", "This is the log of a night.\n", "不是可以解碼的影片或圖片"},
        {"empty", "", "不是可以解碼的影片或圖片"},
        {"JPEG start only", "\xFF\xD8\xFF\xE0 no more", "不是可以解碼的影片或圖片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "event.avi";
        if (c.bytes)
            saveText(file, *c.bytes);
        const std::atomic<bool> stop{false};
        std::string error;
        EXPECT_FALSE(EventFileReader::open(file.string(), stop, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    }
}

TEST(EventFileReader, ASnapshotIsOneStillFrameOfItsPicture)
{
    TempFolder folder;
    const fs::path snapshot = folder.path() / "snapshot.jpg";
    const FrameSize size{64, 48};
    writeSnapshot(snapshot, size);
    const std::atomic<bool> stop{false};
    const auto reader = openReader(snapshot, stop);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->still());
    EXPECT_EQ(reader->frameCount(), 1);
    EXPECT_EQ(reader->durationSeconds(), 0);
    const auto frames = readAll(*reader);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].seconds, 0);
    const Frame24& picture = frames[0].frame->bitmap();
    ASSERT_EQ(picture.width(), size.width);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int x = quarter % 2 == 0 ? 16 : 48;
        const int y = quarter < 2 ? 12 : 36;
        const auto colour = quarterColour(0, quarter);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(picture.scanLine(y)[3 * x + c], colour[c], 8) << "quarter " << quarter << " byte " << c;
    }
}

}  // namespace
}  // namespace varnok::test
