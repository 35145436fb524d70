// The compressed recorder on a scripted camera, in real time on its own
// thread; files checked with ffprobe and ffmpeg.
#include "record/AviRepair.h"
#include "record/CompressedRecorder.h"
#include "record/FileWriteError.h"
#include "support/Command.h"
#include "support/ScriptedSource.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <random>
#include <ranges>
#include <set>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// FFmpeg's warnings while it lives: a recording should print none.
class FfmpegWarnings {
public:
    FfmpegWarnings() { av_log_set_callback(&FfmpegWarnings::keep); }
    ~FfmpegWarnings() { av_log_set_callback(av_log_default_callback); }
    static std::vector<std::string> taken()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(lines_, {});
    }

private:
    static void keep(void*, int level, const char* format, va_list arguments)
    {
        if (level > AV_LOG_WARNING)
            return;
        std::string line(512, '\0');
        const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
        line.resize(length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), line.size() - 1));
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
};

TEST(CompressedRecorder, EachEncoderMakesAFileThatPlays)
{
    struct Case {
        VideoCodec codec;
        const char* name;
    };
    for (const Case& c : {Case{VideoCodec::Mpeg4Part2, "mpeg4"}, Case{VideoCodec::H264, "h264"},
                          Case{VideoCodec::MotionJpeg, "mjpeg"}}) {
        TempFolder folder;
        const FfmpegWarnings warnings;
        const fs::path file = folder.path() / "recording.avi";
        auto feed = std::make_shared<ScriptedFeed>();
        feed->size = {66, 50};
        ScriptedSource camera(feed);
        ASSERT_TRUE(camera.open());
        CompressedRecorder recorder(file.string(), camera, Compression{c.codec, 60});
        for (int n = 0; n < 6; ++n) {
            std::this_thread::sleep_for(50ms);
            feed->deliverNext();
        }
        EXPECT_EQ(recorder.stop(), RecordingEnd{}) << c.name;
        EXPECT_EQ(FfmpegWarnings::taken(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(probeVideo(file.string(), "codec_name,width,height"),
                  std::string("codec_name=") + c.name + "\nwidth=66\nheight=50\n");
        EXPECT_EQ(decodeErrors(file), "") << c.name;
        // Grey levels 1 to 6, decoded as a player would: a range mistake
        // lifts the darkest to 16 or more.
        const std::string grey = commandOutput("ffmpeg -v error -i '" + file.string() + "' -f rawvideo -pix_fmt gray -");
        ASSERT_FALSE(grey.empty()) << c.name;
        const auto level = [](char byte) { return static_cast<unsigned char>(byte); };
        EXPECT_LE(std::ranges::max(grey | std::views::transform(level)), 10) << c.name;
        const RecorderStats stats = recorder.stats();
        EXPECT_GT(stats.encoded, 5) << c.name;
        EXPECT_GT(stats.repeated, 0) << "the camera was slower than 30 frames a second";
    }
}

// A camera with fresh grain in half of every frame it is asked for: frames
// that compress badly, so that they fill a disk fast, though not so badly
// that each is a key frame.
class GrainyFeed : public FrameFeed {
public:
    explicit GrainyFeed(FrameSize size) : size_(size) {}
    FrameSize frameSize() const override { return size_; }
    double framesPerSecond() const override { return 30; }
    NumberedFrame newest() const override
    {
        Frame24 frame(size_.width, size_.height);
        for (int y = 0; y < size_.height / 2; ++y)
            std::generate_n(frame.scanLine(y), 3 * size_.width, [this] { return static_cast<std::uint8_t>(random_()); });
        for (int y = size_.height / 2; y < size_.height; ++y)
            std::fill_n(frame.scanLine(y), 3 * size_.width, std::uint8_t{128});
        return {bitmapFrame(std::move(frame)), ++asked_};
    }

private:
    FrameSize size_;
    mutable std::minstd_rand random_;  // only the recorder's thread asks
    mutable std::uint64_t asked_ = 0;
};

// Waits until the recording ends by itself, as a full disk makes it do long
// before `most` frames; false when it went on past them.
bool endsBefore(const CompressedRecorder& recorder, std::int64_t most)
{
    while (!recorder.endedEarly()) {
        if (recorder.stats().encoded > most)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A chunk of an AVI file: where its header stands, what it holds.
struct Chunk {
    std::string id;
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    bool operator==(const Chunk&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Chunk& chunk)
{
    return out << chunk.id << "@" << chunk.at << "+" << chunk.size;
}

// An AVI file as read here, byte by byte, apart from the program's own readers.
struct AviBytes {
    std::uint64_t moviEnd = 0;        // where 'movi' ends by its stated size
    std::vector<Chunk> index;         // what 'idx1' lists, placed in the file
    std::set<std::uint64_t> keys;     // the chunks 'idx1' marks as key frames
    std::vector<Chunk> wholeChunks;   // the data chunks in a row from the start of 'movi', as far as they are whole
};

std::uint32_t le32(const std::string& bytes, std::uint64_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

Chunk chunkAt(const std::string& bytes, std::uint64_t at)
{
    return {bytes.substr(at, 4), at, le32(bytes, at + 4)};
}

std::uint64_t after(const Chunk& chunk)
{
    return chunk.at + 8 + chunk.size + (chunk.size & 1);
}

AviBytes readAvi(const fs::path& file)
{
    const std::string bytes = fileText(file);
    AviBytes avi;
    std::uint64_t movi = 0;  // its type, where the index counts offsets from
    for (std::uint64_t at = 12; at + 12 <= bytes.size(); at = after(chunkAt(bytes, at))) {
        const Chunk chunk = chunkAt(bytes, at);
        if (chunk.id == "LIST" && bytes.substr(at + 8, 4) == "movi") {
            movi = at + 8;
            avi.moviEnd = movi + chunk.size;
        }
        for (std::uint64_t entry = at + 8; chunk.id == "idx1" && entry + 16 <= std::min(after(chunk), bytes.size());
             entry += 16) {
            avi.index.push_back({bytes.substr(entry, 4), movi + le32(bytes, entry + 8), le32(bytes, entry + 12)});
            if (le32(bytes, entry + 4) & 0x10)
                avi.keys.insert(avi.index.back().at);
        }
    }
    for (std::uint64_t at = movi + 4; movi && at + 8 <= bytes.size(); at = after(chunkAt(bytes, at))) {
        const Chunk chunk = chunkAt(bytes, at);
        if (!std::isdigit(static_cast<unsigned char>(chunk.id[0])) || chunk.at + 8 + chunk.size > bytes.size())
            break;
        avi.wholeChunks.push_back(chunk);
    }
    return avi;
}

// What ffprobe reads of the first video stream: `entries` of each packet or
// frame, one line of comma-separated values each.
std::string probed(const fs::path& file, const std::string& entries)
{
    return commandOutput("ffprobe -v error -select_streams v:0 -show_entries " + entries + " -of csv=p=0 '" +
                         file.string() + "'");
}

// Chunks as ffprobe tells packets: "size,place of the data" lines. Empty
// chunks, the muxer's stand-ins for ticks the recorder had no time for, are
// no packets.
std::string asPackets(const std::vector<Chunk>& chunks)
{
    std::string lines;
    for (const Chunk& chunk : chunks)
        if (chunk.size > 0)
            lines += std::to_string(chunk.size) + "," + std::to_string(chunk.at + 8) + "\n";
    return lines;
}

// The places of the packets whose pictures decode as key frames (lines of
// side data between them aside).
std::set<std::uint64_t> decodedKeys(const fs::path& file)
{
    std::istringstream lines(probed(file, "frame=key_frame,pkt_pos"));
    std::set<std::uint64_t> keys;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("1,"))
            keys.insert(std::stoull(line.substr(2)) - 8);
    return keys;
}

// Checks a file that a full disk ended: its index lists exactly the chunks
// left whole, its header counts them, and it plays.
void expectWholePacketsIndexed(const fs::path& file, const char* name)
{
    const AviBytes avi = readAvi(file);
    EXPECT_GT(avi.wholeChunks.size(), 5u) << name;
    EXPECT_EQ(avi.index, avi.wholeChunks) << name;
    for (const Chunk& entry : avi.index)
        EXPECT_LE(entry.at + 8 + entry.size, avi.moviEnd) << name << ": " << entry << " lies in 'movi'";
    const auto holdingData = std::ranges::count_if(avi.wholeChunks, [](const Chunk& chunk) { return chunk.size > 0; });
    EXPECT_EQ(probeVideo(file.string(), "nb_frames,nb_read_frames"),
              "nb_frames=" + std::to_string(avi.wholeChunks.size()) + "\nnb_read_frames=" + std::to_string(holdingData) +
                  "\n")
        << name << ": the header counts the chunks, and each that holds data decodes";
    EXPECT_EQ(probed(file, "packet=size,pos"), asPackets(avi.wholeChunks)) << name;
    EXPECT_EQ(decodeErrors(file.string()), "") << name;
    EXPECT_EQ(decodedKeys(file), avi.keys) << name << ": the index marks the key frames";
}

// Checks that a file a full disk ended was finished at once: nothing is
// left for a repair, and no block stays held past its end.
void expectFinishedAtOnce(const fs::path& file, const char* name)
{
    const std::string bytes = fileText(file);
    EXPECT_EQ(repairAvi(file.string()).outcome, AviRepair::Outcome::Complete) << name;
    EXPECT_TRUE(fileText(file) == bytes) << name;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, (bytes.size() + 4095) / 4096 * 4096)
        << name << ": the room held for the index was let go";
}

const RecordingEnd kDiskFull{std::nullopt, true};

TEST(CompressedRecorder, ADiskThatFillsLeavesEveryWholePacketIndexedAndNoOther)
{
    struct Case {
        VideoCodec codec;
        const char* name;
    };
    for (const Case& c : {Case{VideoCodec::Mpeg4Part2, "mpeg4"}, Case{VideoCodec::MotionJpeg, "mjpeg"},
                          Case{VideoCodec::H264, "h264"}}) {
        SmallDisk disk(320 * 1024);
        SKIP_WITHOUT_SMALL_DISK(disk);
        const fs::path file = disk.path() / "recording.avi";
        const GrainyFeed camera({160, 120});
        CompressedRecorder recorder(file.string(), camera, Compression{c.codec, 100});
        ASSERT_TRUE(endsBefore(recorder, 1000)) << c.name << ": the disk did not fill";
        EXPECT_EQ(recorder.stop(), kDiskFull) << c.name << ": no write was cut short";
        expectWholePacketsIndexed(file, c.name);
        expectFinishedAtOnce(file, c.name);
    }
}

TEST(CompressedRecorder, ADiskWithRoomForAFewKilobytesStillGetsAFinishedFile)
{
    SmallDisk disk(256 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Room for the headers and a few kilobytes: a still picture fills it with
    // hundreds of tiny packets, whose index needs about as much again.
    disk.fillLeaving(16 * 1024);
    const fs::path file = disk.path() / "2008-03-05(09-07-03).avi";
    auto feed = std::make_shared<ScriptedFeed>();
    feed->size = {64, 48};
    feed->framesPerSecond = 240;
    ScriptedSource camera(feed);
    ASSERT_TRUE(camera.open());
    CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::Mpeg4Part2, 60});
    ASSERT_TRUE(endsBefore(recorder, 10000)) << "the disk did not fill";
    EXPECT_EQ(recorder.stop(), kDiskFull);
    expectWholePacketsIndexed(file, "mpeg4");
    expectFinishedAtOnce(file, "mpeg4");
}

TEST(CompressedRecorder, ADiskFullBeforeTheFirstWholeFrameLeavesNoFile)
{
    SmallDisk disk(512 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Room for the headers, not for the first picture of a grainy camera.
    disk.fillLeaving(24 * 1024);
    const fs::path file = disk.path() / "2008-03-05(09-07-03).avi";
    const GrainyFeed camera({640, 480});
    CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::MotionJpeg, 100});
    ASSERT_TRUE(endsBefore(recorder, 1000)) << "the disk did not fill";
    const RecordingEnd end = recorder.stop();
    EXPECT_TRUE(end.diskFull);
    EXPECT_EQ(end.error, std::nullopt);
    EXPECT_FALSE(fs::exists(file)) << "a file without a picture is no recording";
}

TEST(CompressedRecorder, AFileThatCannotBeCreatedIsAnError)
{
    auto feed = std::make_shared<ScriptedFeed>();
    ScriptedSource camera(feed);
    ASSERT_TRUE(camera.open());
    EXPECT_THROW(CompressedRecorder("/nonexistent/folder/r.avi", camera, Compression{}), FileWriteError);
}

}  // namespace
}  // namespace varnok::test
