// The JPEG writer, its output read back with libjpeg.
#include "record/FileWriteError.h"
#include "record/JpegWriter.h"
#include "support/DecodedJpeg.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace varnok::test {
namespace {

TEST(JpegFile, FailedWriteLeavesNoFileAndNeverReplacesOne)
{
    TempFolder folder;
    const fs::path taken = folder.path() / "taken.jpg";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // writeNewFile meets it.
    std::ofstream(taken) << "earlier picture";
    EXPECT_THROW(writeNewFile(taken.string(), {1, 2, 3}), FileWriteError);
    // A writer that truncated the file before failing would throw too, so the old content is read
    // back.
    std::ifstream in(taken);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier picture");
}

TEST(JpegFile, BaselineYCbCrQuality90WithTheRightColours)
{
    // A red top half over a blue bottom half, blue-green-red in the bitmap.
    Frame24 frame(321, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 321; ++x) {
            std::uint8_t* p = frame.scanLine(y) + 3 * x;
            p[0] = y < 20 ? 0 : 255;
            p[1] = 0;
            p[2] = y < 20 ? 255 : 0;
        }
    // At quality 90 libjpeg scales its tables to 200 - 2 * 90 = 20 percent, rounded: 16 becomes 3,
    // 61 becomes 12.
    const std::vector<unsigned char> bytes = encodeJpeg(frame, 90);
    const Decoded d = decodeJpeg(bytes);
    EXPECT_EQ(d.width, 321);
    EXPECT_EQ(d.height, 40);
    EXPECT_EQ(d.components, 3);
    EXPECT_EQ(d.colourSpace, JCS_YCbCr);
    EXPECT_FALSE(d.progressive);
    // Scan data stuffs a 00 after each FF byte, so compressed pixels cannot imitate this marker.
    const unsigned char baselineHeader[] = {0xFF, 0xC0};  // SOF0
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(baselineHeader), std::end(baselineHeader)), bytes.end());
    // The standard luminance table (16 11 10 16 24 40 51 61) scaled for quality 90.
    EXPECT_EQ(d.lumaTable, (std::vector<int>{3, 2, 2, 3, 5, 8, 10, 12}));
    // Rows 5 and 35 keep clear of the colour edge at row 20, whose blocks blur. Decoded pixels are
    // packed red first: row 5, column 100 starts at byte 5115.
    const unsigned char* top = &d.rgb[(5 * 321 + 100) * 3];
    EXPECT_GT(top[0], 230);
    EXPECT_LT(top[1], 25);
    EXPECT_LT(top[2], 25);
    const unsigned char* bottom = &d.rgb[(35 * 321 + 100) * 3];
    EXPECT_LT(bottom[0], 25);
    EXPECT_GT(bottom[2], 230);
}

}  // namespace
}  // namespace varnok::test
