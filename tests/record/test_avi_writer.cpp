// Uncompressed AVI clips, read back by ffprobe and decoded by ffmpeg.
#include "record/AviWriter.h"
#include "support/Command.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

// Writes synthetic 24-bit clips through AviWriter and judges them from outside: by ffprobe's
// counts, ffmpeg's decoded pixels and the raw header bytes. A frame starts as top-down rows, is
// flipped into stored order before it is written, and comes back from ffmpeg top-down again, so
// decoded bytes compare directly with the unflipped picture. The later tests push the writer to
// its limits: no frames, a path it cannot open, more than 1 GiB and a full disk.
AviVideoStream dibStream(int width, int height)
{
    AviVideoStream stream;
    stream.handler = 0x20424944;  // 'DIB '
    stream.format.biSize = 40;
    stream.format.biWidth = width;
    stream.format.biHeight = height;
    stream.format.biPlanes = 1;
    stream.format.biBitCount = 24;
    stream.format.biSizeImage = static_cast<std::uint32_t>(width * height * 3);
    return stream;
}

// Frame n as packed rows from the top down, blue-green-red.
std::vector<std::uint8_t> picture(int width, int height, int n)
{
    std::vector<std::uint8_t> top(static_cast<std::size_t>(width) * height * 3);
    // Each byte wraps at 256: x=100, y=10, c=2, n=3 gives 300+30+21=351, stored as 95. A step of 7
    // per frame repeats only after 256 frames, so a lost or swapped frame shows within the 101
    // used here.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                top[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(x * (c + 1) + y * 3 + n * 7);
    return top;
}

// The same picture with its rows bottom-up, as the clip stores it.
std::vector<std::uint8_t> bottomUp(const std::vector<std::uint8_t>& top, int width, int height)
{
    std::vector<std::uint8_t> rows(top.size());
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Row y lands at height-1-y: of 24 rows, row 0 is copied to row 23.
    for (int y = 0; y < height; ++y)
        std::copy_n(top.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes,
                    rows.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * rowBytes));
    return rows;
}

// Raw video has no headers between frames, so the result is the frames' pixels end to end, in the
// byte order that picture() uses.
std::string decodedBgr(const fs::path& clip)
{
    return commandOutput("ffmpeg -v error -i '" + clip.string() + "' -f rawvideo -pix_fmt bgr24 -");
}

void writeClip(const fs::path& clip, int width, int height, int frames, std::uint64_t riffLimit)
{
    AviWriter writer(clip.string(), dibStream(width, height), riffLimit);
    // The temporary vector lives until writeFrame returns, so its data() pointer is good for that
    // call only.
    for (int n = 0; n < frames; ++n)
        writer.writeFrame(bottomUp(picture(width, height, n), width, height).data());
    writer.close();
}

TEST(AviWriter, ClipsReadBackFrameByFrame)
{
    struct Case {
        int width, height, frames;
        std::uint64_t riffLimit;
    };
    // A row 321 pixels wide takes 963 bytes, not a multiple of four, which tests row alignment.
    // Four such frames make 92,448 bytes and a fifth would pass 100000, so the last case needs
    // many RIFFs.
    const Case cases[] = {
        {320, 24, 1, AviWriter::kRiffLimit},
        {320, 24, 11, AviWriter::kRiffLimit},
        {321, 24, 101, AviWriter::kRiffLimit},
        {321, 24, 101, 100000},  // many small RIFFs: the OpenDML path
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path clip = folder.path() / "clip.avi";
        writeClip(clip, c.width, c.height, c.frames, c.riffLimit);
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.frames) + " limit " +
                                 std::to_string(c.riffLimit);
        // ffprobe prints fields in its own order, not the order asked for, so codec_name comes
        // first in the expected text.
        EXPECT_EQ(probeVideo(clip.string(), "codec_type,codec_name,width,height,r_frame_rate,nb_read_frames"),
                  "codec_name=rawvideo\ncodec_type=video\nwidth=" + std::to_string(c.width) + "\nheight=" +
                      std::to_string(c.height) + "\nr_frame_rate=10/1\nnb_read_frames=" + std::to_string(c.frames) +
                      "\n")
            << name;
        std::string expected;
        for (int n = 0; n < c.frames; ++n) {
            const auto top = picture(c.width, c.height, n);
            expected.append(top.begin(), top.end());
        }
        // A plain truth check keeps megabytes of binary out of the failure message.
        EXPECT_TRUE(decodedBgr(clip) == expected) << name;
    }
}

TEST(AviWriter, StreamHeaderFields)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "clip.avi";
    writeClip(clip, 32, 8, 3, AviWriter::kRiffLimit);
    std::ifstream in(clip, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), {});
    const auto strh = file.find("strh");
    ASSERT_NE(strh, std::string::npos);
    // Each byte goes through unsigned char first; a plain char of 0xFF could be negative and its
    // sign bits would spoil the higher bytes.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 3])) << 24;
    };
    // Skips the chunk's name and size, four bytes each; the offsets below count from the start of
    // the chunk's data.
    const std::size_t h = strh + 8;
    EXPECT_EQ(file.substr(h, 8), "vidsDIB ");
    EXPECT_EQ(u32(h + 20), 1u) << "dwScale";
    EXPECT_EQ(u32(h + 24), 10u) << "dwRate";
    EXPECT_EQ(u32(h + 32), 3u) << "dwLength";
    EXPECT_EQ(u32(h + 40), 0xFFFFFFFFu) << "dwQuality";
    EXPECT_EQ(u32(h + 48), 0u) << "rcFrame left, top";
    // Two 16-bit fields read as one number: right is the low half and bottom the high half,
    // 0x00080020 for 32 by 8.
    EXPECT_EQ(u32(h + 52), 32u | 8u << 16) << "rcFrame right, bottom";
    const std::size_t strf = file.find("strf") + 8;
    EXPECT_EQ(u32(strf), 40u);
    EXPECT_EQ(u32(strf + 8), 8u) << "positive height: bottom-up rows";
    EXPECT_EQ(u32(strf + 20), 32u * 8u * 3u) << "biSizeImage";
    const std::size_t idx1 = file.find("idx1") + 8;
    // An index entry is name, flags, offset and size, so the flags of the first frame are at 4.
    EXPECT_EQ(u32(idx1 + 4), 0x10u) << "key frame";
}

TEST(AviWriter, ZeroFramesStillMakeAReadableFile)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "empty.avi";
    writeClip(clip, 16, 16, 0, AviWriter::kRiffLimit);
    EXPECT_NE(probeVideo(clip.string(), "codec_type").find("codec_type=video"), std::string::npos);
}

TEST(AviWriter, UnwritablePathThrows)
{
    EXPECT_THROW(AviWriter("/nonexistent/folder/clip.avi", dibStream(8, 8)), FileWriteError);
}

TEST(AviWriterLong, PastOneGibibyteTheClipStaysWhole)
{
    TempFolder folder;
    const fs::path clip = folder.path() / "long.avi";
    const int frames = 1250;  // 1250 x 921,600 bytes: 1.07 GiB
    {
        // The default RIFF limit applies here, unlike in the small-RIFF case above. One buffer
        // serves all frames, with only its first byte changed.
        AviWriter writer(clip.string(), dibStream(640, 480));
        std::vector<std::uint8_t> frame(640 * 480 * 3);
        for (int n = 0; n < frames; ++n) {
            frame[0] = static_cast<std::uint8_t>(n);
            writer.writeFrame(frame.data());
        }
        writer.close();
    }
    // Makes sure the clip really passed 1 GiB, or the frame count below would prove nothing about
    // it.
    EXPECT_GT(fs::file_size(clip), 1ull << 30);
    EXPECT_EQ(probeVideo(clip.string(), "nb_read_frames"), "nb_read_frames=" + std::to_string(frames) + "\n");
}

TEST(AviWriter, AFullDiskKeepsEveryWholeFrameWithItsIndexes)
{
    SmallDisk disk(300 * 1024);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const std::size_t descriptors = openDescriptors();
    const std::string path = (disk.path() / "clip.avi").string();
    int written = 0;
    {
        AviWriter writer(path, dibStream(64, 48));
        const auto frame = bottomUp(picture(64, 48, 0), 64, 48);
        try {
            // A frame is 9,216 bytes, so at most 33 fit in 300 KiB and 100 tries must fail. The
            // count rises only after writeFrame returns, which leaves the failed frame out.
            for (; written < 100; ++written)
                writer.writeFrame(frame.data());
            FAIL() << "the disk did not fill";
        } catch (const FileWriteError&) {
        }
        // Outside the try block, so the test also fails if closing throws on the full disk.
        writer.close();
    }
    EXPECT_GT(written, 10);
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_EQ(decodeErrors(path), "");
    EXPECT_EQ(probeVideo(path, "nb_frames,nb_read_frames"),
              "nb_frames=" + std::to_string(written) + "\nnb_read_frames=" + std::to_string(written) + "\n")
        << "the header counts the frames the file holds";
    unsigned char head[8] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(head), 8);
    const std::uintmax_t riffSize = head[4] | head[5] << 8 | head[6] << 16 | static_cast<std::uintmax_t>(head[7]) << 24;
    // A RIFF size leaves out its own eight-byte header, hence the 8. Equality also means that
    // nothing trails the RIFF.
    EXPECT_EQ(riffSize + 8, fs::file_size(path)) << "the indexes follow the last frame, with no hole before them";

    // The disk is full now: a new clip cannot even take its headers.
    const std::string next = (disk.path() / "next.avi").string();
    // No destructor runs for an object whose constructor throws, so the constructor itself must
    // release the descriptor and remove the file, as the next two checks require.
    EXPECT_THROW(AviWriter(next, dibStream(64, 48)), FileWriteError);
    EXPECT_FALSE(fs::exists(next)) << "no empty file is left";
    EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
}  // namespace varnok::test
