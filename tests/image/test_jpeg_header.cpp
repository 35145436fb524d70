/*
 * Checks the JPEG header reader against small pictures that are encoded here and then edited as
 * bytes. cameraJpeg() makes a whole picture, markerAt() finds a segment in it and removeSegments()
 * cuts segments out; each test then looks at whether a header is still read and what it reports.
 * The last test takes libjpeg itself as the judge, over thousands of randomly changed headers.
 */
#include "image/JpegHeader.h"
#include "record/JpegErrorExit.h"
#include "record/JpegWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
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
    // Starts at 2 to step over the start-of-image marker, and stops one short of the end because a
    // marker takes two bytes.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == marker)
            return i;
    // Records the failure without ending the test; the caller goes on with offset 0.
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// Takes out every segment with the marker.
void removeSegments(Bytes& jpeg, std::uint8_t marker)
{
    // The offset stays put: after an erase the following segment slides to the same place, so the
    // loop removes a run of adjacent segments and ends at the first one with another marker.
    for (std::size_t at = markerAt(jpeg, marker); jpeg[at + 1] == marker;) {
        // The length is big-endian and counts its own two bytes but not the marker, so a length of
        // 67 means 69 bytes to erase.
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
    // A higher quality divides by smaller quantisers, so the finer picture has the lower sum. A
    // table has 64 entries, hence 64 as the least sum possible.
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
    // The offsets count from the marker's 0xFF. In the frame header, 4 is the sample precision, 5
    // and 6 the height, 9 the number of components, and 11 and 12 the first component's sampling
    // and quantisation table. In the scan header, 5 is the first component's id. In a table
    // segment, 4 names the slot, and for Huffman tables 5 is the first code count.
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
        {"no sampling", [](Bytes& j) { j[markerAt(j, 0xC0) + 11] = 0x00; }},
        {"a quantisation table beyond the four", [](Bytes& j) { j[markerAt(j, 0xC0) + 12] = 4; }},
        {"cut right after the scan's marker", [](Bytes& j) { j.resize(markerAt(j, 0xDA) + 2); }},
        {"a scan of a component the frame has not", [](Bytes& j) { j[markerAt(j, 0xDA) + 5] = 9; }},
        {"more Huffman codes than values", [](Bytes& j) { j[markerAt(j, 0xC4) + 5] = 0xFF; }},
        {"an end before its scan", [](Bytes& j) { j.insert(j.begin() + 2, {0xFF, 0xD9}); }},
    };
    for (const Case& c : cases) {
        // A new picture for each case, so that one case's damage does not carry over into the
        // next.
        Bytes jpeg = cameraJpeg();
        c.damage(jpeg);
        EXPECT_FALSE(readJpegHeader(jpeg)) << c.name;
    }
}

TEST(JpegHeader, FillBytesRestartMarkersAndStrayBytesBeforeTheScanAreSkipped)
{
    Bytes jpeg = cameraJpeg();
    const std::size_t frame = markerAt(jpeg, 0xC0);
    // Two stray bytes, two fill bytes, then the restart marker FF D0. That marker has no length
    // field; read as a segment, it would take the FF C0 behind it for a length of 65472 and run
    // past the data.
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(frame), {0x00, 0x11, 0xFF, 0xFF, 0xFF, 0xD0});
    const auto header = readJpegHeader(jpeg);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->size, (FrameSize{64, 48}));
}

// Whether libjpeg reads the data's header as a picture.
bool libjpegReads(const Bytes& jpeg)
{
    jpeg_decompress_struct info{};
    JpegErrorExit error{};
    info.err = error.install();
    // The jump target must be set before the first libjpeg call that can fail, because libjpeg's
    // error exit may not return to its caller. info starts zeroed, so destroying it works even if
    // creating it was what failed.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // TRUE makes data that holds tables but no picture an error.
    jpeg_read_header(&info, TRUE);
    jpeg_destroy_decompress(&info);
    return true;
}

// Frames are told from garbage by their markers alone: none that libjpeg
// would refuse may pass, whatever a damaged camera sends.
TEST(JpegHeader, NothingLibjpegRefusesPasses)
{
    const Bytes whole = cameraJpeg();
    // With three components the scan header is 14 bytes: 2 of marker, 2 of length, 1 count, 3
    // times 2 for the components and 3 closing bytes. Changes thus fall on the headers, never on
    // the start of image or the coded data.
    const std::size_t scanEnd = markerAt(whole, 0xDA) + 14;
    // The fixed seed gives the same trials on each run, so a reported trial number can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> place(2, scanEnd - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int accepted = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        Bytes jpeg = whole;
        // Even trials change one byte, odd trials two.
        for (int changes = 1 + trial % 2; changes > 0; --changes)
            jpeg[place(random)] = static_cast<std::uint8_t>(byte(random));
        // The check goes one way: a header refused here is not held against what libjpeg would
        // say.
        if (!readJpegHeader(jpeg))
            continue;
        ++accepted;
        ASSERT_TRUE(libjpegReads(jpeg)) << "trial " << trial;
    }
    // Without this lower bound a reader that refuses everything would pass the loop above.
    EXPECT_GT(accepted, 1000) << "most changes to a picture's data keep it a picture";
}

}  // namespace
}  // namespace varnok::test
