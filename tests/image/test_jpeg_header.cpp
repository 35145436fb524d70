#include "image/JpegHeader.h"
#include "record/JpegWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace varnok::test {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes cameraJpeg(int quality = 80)
{
    Frame24 frame(64, 48);
    for (int y = 0; y < frame.height(); ++y)
        std::fill_n(frame.scanLine(y), 3 * frame.width(), static_cast<std::uint8_t>(4 * y));
    return encodeJpeg(frame, quality);
}

// Where the first marker `marker` begins.
std::size_t markerAt(const Bytes& jpeg, std::uint8_t marker)
{
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// Takes out every segment with the marker.
void removeSegments(Bytes& jpeg, std::uint8_t marker)
{
    for (std::size_t at = markerAt(jpeg, marker); jpeg[at + 1] == marker;) {
        const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
        jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    }
}

TEST(JpegHeader, ReadsTheSizeTablesAndScanOfAWholeFrame)
{
    const Bytes jpeg = cameraJpeg();
    const auto header = readJpegHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, (FrameSize{64, 48}));
    EXPECT_TRUE(header->huffmanTables);
    EXPECT_TRUE(header->sequential);
    EXPECT_EQ(header->scanStart, markerAt(jpeg, 0xDA));
}

TEST(JpegHeader, TheLuminanceQuantisersSayHowFinelyThePictureWasKept)
{
    const Bytes fine = cameraJpeg(95);
    const Bytes coarse = cameraJpeg(30);
    const auto fineSum = readJpegHeader(fine)->lumaQuantiserSum;
    const auto coarseSum = readJpegHeader(coarse)->lumaQuantiserSum;
    ASSERT_TRUE(fineSum && coarseSum);
    EXPECT_LT(*fineSum, *coarseSum);
    EXPECT_GE(*fineSum, 64) << "no quantiser is below 1";

    Bytes untabled = cameraJpeg();
    removeSegments(untabled, 0xDB);
    const auto header = readJpegHeader(untabled);
    ASSERT_TRUE(header) << "tables may come from elsewhere; the picture is still one";
    EXPECT_FALSE(header->lumaQuantiserSum);
}

TEST(JpegHeader, AFrameWithoutHuffmanTablesIsStillAPicture)
{
    Bytes jpeg = cameraJpeg();
    removeSegments(jpeg, 0xC4);
    const auto header = readJpegHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->huffmanTables);
    EXPECT_EQ(header->size, (FrameSize{64, 48}));
}

TEST(JpegHeader, RefusesWhatLibjpegWouldNotDecode)
{
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"empty", [](Bytes& j) { j.clear(); }},
        {"no start of image", [](Bytes& j) { j[1] = 0xD9; }},
        {"cut before its scan", [](Bytes& j) { j.resize(markerAt(j, 0xDA)); }},
        {"cut inside its frame header", [](Bytes& j) { j.resize(markerAt(j, 0xC0) + 6); }},
        {"no frame header", [](Bytes& j) { removeSegments(j, 0xC0); }},
        {"12-bit samples", [](Bytes& j) { j[markerAt(j, 0xC0) + 4] = 12; }},
        {"lossless", [](Bytes& j) { j[markerAt(j, 0xC0) + 1] = 0xC3; }},
        {"four components", [](Bytes& j) { j[markerAt(j, 0xC0) + 9] = 4; }},
        {"a quantisation table in a slot beyond the four", [](Bytes& j) { j[markerAt(j, 0xDB) + 4] = 0x05; }},
        {"no height", [](Bytes& j) { j[markerAt(j, 0xC0) + 5] = 0, j[markerAt(j, 0xC0) + 6] = 0; }},
        {"a segment longer than the data", [](Bytes& j) { j[markerAt(j, 0xDB) + 2] = 0xFF; }},
        {"garbage between segments", [](Bytes& j) { j[markerAt(j, 0xC0)] = 0x12; }},
        {"an end before its scan", [](Bytes& j) { j.insert(j.begin() + 2, {0xFF, 0xD9}); }},
    };
    for (const Case& c : cases) {
        Bytes jpeg = cameraJpeg();
        c.damage(jpeg);
        EXPECT_FALSE(readJpegHeader(jpeg)) << c.name;
    }
}

TEST(JpegHeader, FillBytesAndRestartMarkersBeforeTheScanAreSkipped)
{
    Bytes jpeg = cameraJpeg();
    const std::size_t frame = markerAt(jpeg, 0xC0);
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(frame), {0xFF, 0xFF, 0xFF, 0xD0});
    const auto header = readJpegHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, (FrameSize{64, 48}));
}

}  // namespace
}  // namespace varnok::test
