// A Motion-JPEG recording of a Motion-JPEG camera keeps the camera's frames
// as they came, when they fit it; the others go through the encoder into
// the same file. Packets read back with ffprobe, tables with libjpeg.
#include "record/CompressedRecorder.h"
#include "support/Command.h"
#include "support/PatternFrames.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <functional>
#include <sstream>

namespace varnok::test {
namespace {

constexpr FrameSize kSize{64, 48};

using Bytes = std::vector<std::uint8_t>;

// The picture without its DHT segments, as many cameras send it.
Bytes withoutHuffmanTables(const Bytes& jpeg)
{
    Bytes kept(jpeg.begin(), jpeg.begin() + 2);
    std::size_t at = 2;
    while (jpeg[at + 1] != 0xDA) {  // up to the scan
        const std::size_t length = 2u + (jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (jpeg[at + 1] != 0xC4)
            kept.insert(kept.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                        jpeg.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    kept.insert(kept.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return kept;
}

struct Packet {
    Bytes bytes;
    bool key = false;
};

// The file's video packets as ffprobe finds them, their bytes read from
// where it says they stand.
std::vector<Packet> packetsOf(const fs::path& file)
{
    const std::string bytes = fileText(file);
    std::istringstream lines(commandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=size,pos,flags "
                                           "-of csv=p=0 '" + file.string() + "'"));
    std::vector<Packet> packets;
    std::size_t size = 0;
    std::size_t pos = 0;
    char comma = 0;
    std::string flags;
    while (lines >> size >> comma >> pos >> comma >> flags)
        packets.push_back({Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(pos + size)),
                           flags.starts_with("K")});
    return packets;
}

// The sum of the luminance quantisers, as libjpeg reads them.
int lumaQuantiserSum(const Bytes& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    jpeg_read_header(&info, TRUE);
    int sum = 0;
    for (const UINT16 quantiser : info.quant_tbl_ptrs[info.comp_info[0].quant_tbl_no]->quantval)
        sum += quantiser;
    jpeg_destroy_decompress(&info);
    return sum;
}

// A picture the ffmpeg program encodes with Motion JPEG at a quality of
// ours: its quantiser scale 2 (best) to 31, as the compression dialog's
// 100 to 1 map onto it.
Bytes ffmpegMjpeg(int quality)
{
    const int scale = 2 + (100 - quality) * 29 / 99;
    const std::string jpeg = commandOutput("ffmpeg -v error -f lavfi -i color=c=gray:s=16x16 -frames:v 1 -c:v mjpeg "
                                           "-q:v " + std::to_string(scale) + " -f image2pipe -");
    return {jpeg.begin(), jpeg.end()};
}

// A recording's quality that keeps pictures about as finely as the pattern
// camera's of libjpeg's quality 90.
constexpr int kNearTheCameras = 90;

std::vector<Bytes> patternJpegs(FrameSize size, int quality = 90)
{
    std::vector<Bytes> jpegs;
    for (int n = 0; n < 5; ++n)
        jpegs.push_back(patternJpeg(size, n, quality));
    return jpegs;
}

Frames framesOf(const std::vector<Bytes>& jpegs, FrameSize size)
{
    Frames frames;
    for (const Bytes& jpeg : jpegs)
        frames.push_back(jpegFrame(jpeg, size));
    return frames;
}

void expectPlays(const fs::path& file, const std::string& name)
{
    EXPECT_EQ(probeVideo(file.string(), "codec_name,width,height"), "codec_name=mjpeg\nwidth=64\nheight=48\n") << name;
    EXPECT_EQ(decodeErrors(file.string()), "") << name;
}

TEST(JpegPassthrough, TheCamerasFramesGoInAsTheySentThemWithHuffmanTablesWhereTheyHadNone)
{
    struct Case {
        const char* name;
        std::function<Bytes(const Bytes&)> send;  // what the camera makes of libjpeg's picture
    };
    const Case cases[] = {
        {"with tables", [](const Bytes& jpeg) { return jpeg; }},
        {"without tables", withoutHuffmanTables},
        {"padded with zeros after its end", [](const Bytes& jpeg) {
             Bytes padded = jpeg;
             padded.resize(jpeg.size() + 100);
             return padded;
         }},
    };
    // libjpeg writes the standard tables: a packet is its picture again.
    const std::vector<Bytes> made = patternJpegs(kSize);
    for (const Case& c : cases) {
        std::vector<Bytes> sent;
        for (const Bytes& jpeg : made)
            sent.push_back(c.send(jpeg));
        TempFolder folder;
        const fs::path file = folder.path() / "recording.avi";
        const ListFeed camera(framesOf(sent, kSize), kSize);
        CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::MotionJpeg, kNearTheCameras});
        ASSERT_EQ(recordFrames(recorder, 10), RecordingEnd{}) << c.name;
        EXPECT_EQ(recorder.stats().passed, recorder.stats().encoded) << c.name;
        const std::vector<Packet> packets = packetsOf(file);
        ASSERT_GE(packets.size(), 10u) << c.name;
        for (std::size_t k = 0; k < packets.size(); ++k) {
            EXPECT_TRUE(packets[k].bytes == made[k % made.size()]) << c.name << ": packet " << k;
            EXPECT_TRUE(packets[k].key) << c.name << ": packet " << k;
        }
        expectPlays(file, c.name);
    }
}

TEST(JpegPassthrough, PreRollAndRepeatedFramesGoInAsTheyCame)
{
    const std::vector<Bytes> jpegs = patternJpegs(kSize);
    const Frames frames = framesOf(jpegs, kSize);
    std::vector<NumberedFrame> preRoll;
    for (std::uint64_t n = 0; n < 3; ++n)
        preRoll.push_back({frames[n], n + 1});
    TempFolder folder;
    const fs::path file = folder.path() / "recording.avi";
    const ListFeed camera({frames[3]}, kSize, false);
    CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::MotionJpeg, kNearTheCameras}, 0, preRoll);
    ASSERT_EQ(recordFrames(recorder, 8), RecordingEnd{});
    const RecorderStats stats = recorder.stats();
    EXPECT_EQ(stats.passed, stats.encoded);
    EXPECT_GT(stats.repeated, 0);
    const std::vector<Packet> packets = packetsOf(file);
    ASSERT_EQ(packets.size(), static_cast<std::size_t>(stats.encoded));
    for (std::size_t k = 0; k < packets.size(); ++k)
        EXPECT_TRUE(packets[k].bytes == jpegs[std::min<std::size_t>(k, 3)]) << "packet " << k;
    expectPlays(file, "pre-roll");
}

TEST(JpegPassthrough, FramesThatCannotPassAreEncodedIntoTheSameFile)
{
    struct Case {
        const char* name;
        FrameSize camera;
        bool damageEveryOther;
        bool somePass;
    };
    for (const Case& c : {Case{"every other frame cut short", kSize, true, true},
                          Case{"an odd size, which the encoder evens", {65, 49}, false, false}}) {
        std::vector<Bytes> jpegs = patternJpegs(c.camera);
        jpegs.push_back(jpegs.back());  // six frames, so that the damaged ones take turns
        for (std::size_t n = 1; c.damageEveryOther && n < jpegs.size(); n += 2)
            jpegs[n].resize(jpegs[n].size() * 2 / 3);
        TempFolder folder;
        const fs::path file = folder.path() / "recording.avi";
        const ListFeed camera(framesOf(jpegs, c.camera), c.camera);
        CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::MotionJpeg, kNearTheCameras});
        ASSERT_EQ(recordFrames(recorder, 12), RecordingEnd{}) << c.name;
        const RecorderStats stats = recorder.stats();
        const std::vector<Packet> packets = packetsOf(file);
        ASSERT_EQ(packets.size(), static_cast<std::size_t>(stats.encoded)) << c.name;
        const auto sentAsTheyCame = std::ranges::count_if(packets, [&](const Packet& packet) {
            return std::ranges::find(jpegs, packet.bytes) != jpegs.end();
        });
        EXPECT_EQ(sentAsTheyCame, stats.passed) << c.name;
        EXPECT_EQ(stats.passed, c.somePass ? (stats.encoded + 1) / 2 : 0) << c.name;
        EXPECT_TRUE(std::ranges::all_of(packets, &Packet::key)) << c.name;
        expectPlays(file, c.name);
    }
}

TEST(JpegPassthrough, OnlyACameraAboutAsFineAsTheRecordingsQualityPasses)
{
    struct Case {
        int cameraQuality;  // libjpeg's
        int recordingQuality;
        bool passes;
    };
    const Case cases[] = {
        {90, 90, true},   {80, 75, true},   {95, 100, true}, {30, 1, true},
        {90, 100, false},  // coarser than asked
        {50, 75, false},   {20, 50, false},
        {90, 75, false},  // so much finer that the files would grow far past what the quality asks
        {95, 80, false},
    };
    for (const Case& c : cases) {
        const std::string name = "camera " + std::to_string(c.cameraQuality) + ", recording " +
                                 std::to_string(c.recordingQuality);
        const std::vector<Bytes> jpegs = patternJpegs(kSize, c.cameraQuality);
        // What the case says agrees with the tables: the camera's against
        // those the ffmpeg program encodes with at the recording's quality.
        const int cameraSum = lumaQuantiserSum(jpegs[0]);
        const int encoderSum = lumaQuantiserSum(ffmpegMjpeg(c.recordingQuality));
        EXPECT_EQ(c.passes, cameraSum <= encoderSum && 2 * cameraSum >= encoderSum) << name;
        TempFolder folder;
        const fs::path file = folder.path() / "recording.avi";
        const ListFeed camera(framesOf(jpegs, kSize), kSize);
        CompressedRecorder recorder(file.string(), camera, Compression{VideoCodec::MotionJpeg, c.recordingQuality});
        ASSERT_EQ(recordFrames(recorder, 4), RecordingEnd{}) << name;
        const RecorderStats stats = recorder.stats();
        EXPECT_EQ(stats.passed, c.passes ? stats.encoded : 0) << name;
        expectPlays(file, name);
    }
}

}  // namespace
}  // namespace varnok::test
