// Unfinished recordings, damaged the way a power loss or a bad sector
// damages them, repaired in place and read back with ffprobe and ffmpeg. The
// repair must keep every frame the damage did not touch, and at least what
// ffmpeg reads from the damaged file or salvages by copying it, less the one
// frame hit; a damaged list or index header costs no frame. A second repair
// changes no byte.
#include "record/AviRepair.h"
#include "record/CompressedRecorder.h"
#include "support/AviSources.h"
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

namespace varnok::test {
namespace {

std::uint32_t le32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

struct RawChunk {
    std::string id;
    std::uint32_t size;
    std::size_t at;
    std::size_t end() const { return at + 8 + size; }
};

// The whole chunks of the 'movi' list whose type is at `movi`, walked as a
// reader that trusts every header walks them.
std::vector<RawChunk> chunksOfMovi(const std::string& bytes, std::size_t movi)
{
    std::vector<RawChunk> chunks;
    for (std::size_t at = movi + 4; at + 8 <= bytes.size();) {
        const RawChunk chunk{bytes.substr(at, 4), le32At(bytes, at + 4), at};
        if (chunk.id == "idx1" || chunk.id.starts_with("ix") || chunk.end() > bytes.size())
            break;
        chunks.push_back(chunk);
        at = chunk.end() + (chunk.size & 1);
    }
    return chunks;
}

// The chunks of the last RIFF's frames, where a crash leaves its damage.
std::vector<RawChunk> moviChunks(const std::string& bytes)
{
    return chunksOfMovi(bytes, bytes.rfind("movi"));
}

bool isVideoFrame(const RawChunk& chunk)
{
    return chunk.id.ends_with("db") || chunk.id.ends_with("dc");
}

// Whether every RIFF and each chunk at its top keep to even offsets, up to
// the file's last byte.
bool wordAligned(const std::string& bytes)
{
    std::size_t riff = 0;
    while (riff + 12 <= bytes.size() && bytes.compare(riff, 4, "RIFF") == 0) {
        const std::size_t riffEnd = riff + 8 + le32At(bytes, riff + 4);
        std::size_t at = riff + 12;
        while (at + 8 <= riffEnd) {
            const std::uint32_t size = le32At(bytes, at + 4);
            at += 8 + size + (size & 1);
        }
        if (at != riffEnd)
            return false;
        riff = riffEnd;
    }
    return riff == bytes.size();
}

// The entries of 'idx1' that point at a video frame inside 'movi'.
std::size_t framesIndexed(const std::string& bytes)
{
    const std::size_t moviFourCC = bytes.find("movi");
    const std::size_t idx1 = bytes.rfind("idx1");
    if (idx1 == std::string::npos)
        return 0;
    std::size_t count = 0;
    for (std::size_t e = idx1 + 8; e + 16 <= idx1 + 8 + le32At(bytes, idx1 + 4); e += 16) {
        const std::size_t chunk = moviFourCC + le32At(bytes, e + 8);
        count += bytes.compare(chunk, 4, bytes, e, 4) == 0 && chunk + 8 + le32At(bytes, e + 12) <= idx1;
    }
    return count;
}

// The video frames ffmpeg decodes from `file`.
int framesRead(const fs::path& file)
{
    const std::string out = commandOutput("ffprobe -v quiet -count_frames -select_streams v:0 -show_entries "
                                          "stream=nb_read_frames -of csv=p=0 '" + file.string() + "'");
    return out.empty() || !std::isdigit(static_cast<unsigned char>(out[0])) ? 0 : std::stoi(out);
}

// The video frames ffmpeg keeps when it copies what it can read of `file`.
int framesSalvaged(const fs::path& file)
{
    const fs::path copy = file.parent_path() / "salvaged.avi";
    std::system(("ffmpeg -v quiet -y -i '" + file.string() + "' -map 0:v -c copy '" + copy.string() + "'").c_str());
    const int frames = framesRead(copy);
    fs::remove(copy);
    return frames;
}

// One kind of damage: what it does to a file, and the bytes it touched.
struct Damage {
    std::string kind;
    std::function<std::optional<std::string>(std::string)> apply;  // none when it does not fit the file
    std::function<bool(const RawChunk&, const std::string& bytes)> touches;
    // Headers rebuilt whole: the file repaired is the one repaired without it.
    bool costsNothing = false;
};

const RawChunk& middleFrame(const std::vector<RawChunk>& chunks)
{
    return chunks[chunks.size() / 2];
}

std::size_t zeroedBlockOf(const std::string& bytes)
{
    const auto chunks = moviChunks(bytes);
    return (chunks.front().at + (chunks.back().end() - chunks.front().at) / 2) / 4096 * 4096;
}

// The last whole frame of odd size but one: the file cut just before its pad byte.
std::optional<RawChunk> oddFrameToCutAfter(const std::string& bytes)
{
    auto chunks = moviChunks(bytes);
    if (chunks.size() < 2)
        return std::nullopt;
    chunks.pop_back();
    const auto odd = std::find_if(chunks.rbegin(), chunks.rend(), [](const RawChunk& c) { return c.size & 1; });
    if (odd == chunks.rend())
        return std::nullopt;
    return *odd;
}

// Fills `count` bytes from `at` with `byte`.
std::string overwritten(std::string bytes, std::size_t at, std::size_t count, char byte)
{
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, byte);
    return bytes;
}

bool touchesNoFrame(const RawChunk&, const std::string&)
{
    return false;
}

std::vector<Damage> damages()
{
    return {
        {"as the crash left it", [](std::string bytes) { return bytes; }, touchesNoFrame},
        {"a flipped bit in a frame's size",
         [](std::string bytes) {
             bytes[middleFrame(moviChunks(bytes)).at + 4] ^= 0x40;
             return bytes;
         },
         [](const RawChunk& c, const std::string& bytes) { return c.at == middleFrame(moviChunks(bytes)).at; }},
        {"a flipped bit in a frame's name",
         [](std::string bytes) {
             bytes[middleFrame(moviChunks(bytes)).at + 1] ^= 0x01;
             return bytes;
         },
         [](const RawChunk& c, const std::string& bytes) { return c.at == middleFrame(moviChunks(bytes)).at; }},
        {"a byte lost from a frame: the chunks after it at odd offsets",
         [](std::string bytes) {
             bytes.erase(middleFrame(moviChunks(bytes)).at + 20, 1);
             return bytes;
         },
         [](const RawChunk& c, const std::string& bytes) { return c.at == middleFrame(moviChunks(bytes)).at; }},
        {"a zeroed 4 KiB block in the middle",
         [](std::string bytes) {
             const std::size_t block = zeroedBlockOf(bytes);
             std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(block), std::min<std::size_t>(4096, bytes.size() - block), '\0');
             return bytes;
         },
         [](const RawChunk& c, const std::string& bytes) {
             const std::size_t block = zeroedBlockOf(bytes);
             return c.at < block + 4096 && c.end() > block;
         }},
        {"a cut just before a pad byte",
         [](std::string bytes) -> std::optional<std::string> {
             const auto odd = oddFrameToCutAfter(bytes);
             if (!odd)
                 return std::nullopt;
             return bytes.substr(0, odd->end());
         },
         [](const RawChunk& c, const std::string& bytes) { return c.at > oddFrameToCutAfter(bytes)->at; }},
        {"a damaged super index",
         [](std::string bytes) -> std::optional<std::string> {
             const std::size_t indx = bytes.find("indx");
             if (bytes.find("AVIX") == std::string::npos)
                 return std::nullopt;
             std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(indx + 8), 64, '\xAB');
             return bytes;
         },
         touchesNoFrame, true},
        {"a zeroed 'movi' list header",
         [](std::string bytes) { return overwritten(bytes, bytes.find("movi") - 8, 12, '\0'); }, touchesNoFrame, true},
        {"the last 'movi' list header overwritten",
         [](std::string bytes) { return overwritten(bytes, bytes.rfind("movi") - 8, 12, '\xAB'); }, touchesNoFrame,
         true},
        {"a damaged super index header",
         [](std::string bytes) -> std::optional<std::string> {
             const std::size_t indx = bytes.find("indx");
             if (indx > bytes.find("movi"))
                 return std::nullopt;  // none among the headers
             return overwritten(bytes, indx, 8, '\xAB');
         },
         touchesNoFrame, true},
    };
}

// The video frames of `source` that `damage` leaves whole.
std::size_t framesUntouched(const std::string& source, const Damage& damage)
{
    std::size_t frames = 0;
    for (auto movi = source.find("movi"); movi != std::string::npos; movi = source.find("movi", movi + 4))
        for (const RawChunk& c : chunksOfMovi(source, movi))
            frames += isVideoFrame(c) && !damage.touches(c, source);
    return frames;
}

// Damages a copy of `source` each way that fits it, repairs it, and holds
// the repair to what ffmpeg makes of the damaged copy.
void repairEachDamage(const std::string& source)
{
    TempFolder folder;
    const fs::path file = folder.path() / "damaged.avi";
    saveText(file, source);
    ASSERT_EQ(repairAvi(file.string()).outcome, AviRepair::Outcome::Repaired);
    const std::string repairedUndamaged = fileText(file);
    int tried = 0;
    for (const Damage& damage : damages()) {
        const auto damaged = damage.apply(source);
        if (!damaged)
            continue;
        SCOPED_TRACE(damage.kind);
        ++tried;
        saveText(file, *damaged);
        const int before = framesRead(file);
        const int salvaged = framesSalvaged(file);

        const AviRepair repaired = repairAvi(file.string());
        ASSERT_EQ(repaired.outcome, AviRepair::Outcome::Repaired) << repaired.problem;
        const int after = framesRead(file);
        EXPECT_GE(after + 1, std::max(before, salvaged)) << "read before " << before << ", salvaged " << salvaged;
        EXPECT_GE(repaired.frames, framesUntouched(source, damage)) << "every frame the damage left whole";
        const std::string bytes = fileText(file);
        if (damage.costsNothing) {
            EXPECT_TRUE(bytes == repairedUndamaged) << "repaired as if undamaged, byte for byte";
        }
        EXPECT_TRUE(wordAligned(bytes));
        EXPECT_EQ(probeVideo(file.string(), "nb_frames"), "nb_frames=" + std::to_string(repaired.frames) + "\n");
        if (bytes.find("AVIX") == std::string::npos) {
            EXPECT_EQ(framesIndexed(bytes), repaired.frames) << "each frame indexed, where it is";
        }

        EXPECT_EQ(repairAvi(file.string()).outcome, AviRepair::Outcome::Complete);
        EXPECT_TRUE(fileText(file) == bytes) << "a second repair changes no byte";
    }
    EXPECT_GE(tried, 6);
}

// A compressed recording as a crash leaves it: copied while it is written.
std::string unfinishedRecording(VideoCodec codec)
{
    TempFolder folder;
    const fs::path file = folder.path() / "recording.avi";
    NoisyFeed camera;
    CompressedRecorder recorder(file.string(), camera, Compression{codec, 75});
    EXPECT_TRUE(eventually([&] { return recorder.stats().encoded >= 90 && fs::file_size(file) >= 64 * 1024; }));
    const std::string bytes = fileText(file);
    recorder.stop();
    return bytes;
}

TEST(AviRepairOfDamage, AClipOfEvenSizedFrames)
{
    repairEachDamage(unfinishedClip(40));
}

TEST(AviRepairOfDamage, AClipPastItsFirstRiff)
{
    // RIFFs of about 40 KiB stand in for the 1 GiB ones of a long clip.
    const std::string source = unfinishedClip(60, 40 * 1024);
    ASSERT_GE(countOf(source, "AVIX"), 2u);
    repairEachDamage(source);
}

TEST(AviRepairOfDamage, AnMpeg4Recording)
{
    repairEachDamage(unfinishedRecording(VideoCodec::Mpeg4Part2));
}

TEST(AviRepairOfDamage, AnH264Recording)
{
    repairEachDamage(unfinishedRecording(VideoCodec::H264));
}

TEST(AviRepairOfDamage, AMotionJpegRecordingOfOddSizedFrames)
{
    const std::string source = unfinishedRecording(VideoCodec::MotionJpeg);
    ASSERT_TRUE(oddFrameToCutAfter(source)) << "a frame of odd size, followed by its pad byte";
    repairEachDamage(source);
}

}  // namespace
}  // namespace varnok::test
