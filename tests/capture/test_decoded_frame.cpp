// Frames as FFmpeg decodes them: drawn for the preview straight from the
// camera's pixel format, made 24-bit only when asked.
#include "capture/FfmpegInput.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace varnok::test {
namespace {

// Blue, green, red of the four quarters: top left, top right, bottom left,
// bottom right.
constexpr int kQuarters[4][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {120, 120, 120}};

std::uint8_t quarterColour(int x, int y, int, int c, int width, int height)
{
    return static_cast<std::uint8_t>(kQuarters[(y >= height / 2) * 2 + (x >= width / 2)][c]);
}

// The quartered picture as the ffmpeg program encodes it: `codec` and pixel
// format as a camera would send them.
fs::path encoded(const TempFolder& folder, const std::string& codec, const std::string& pixelFormat)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    const fs::path lossless =
        makeVideo(folder.path(), "quarters", kWidth, kHeight, 10, 2,
                  [](int x, int y, int n, int c) { return quarterColour(x, y, n, c, kWidth, kHeight); });
    const fs::path out = folder.path() / ("quarters-" + pixelFormat + ".avi");
    const std::string command = "ffmpeg -v error -y -i " + lossless.string() + " -c:v " + codec + " -pix_fmt " +
                                pixelFormat + " -q:v 2 " + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

std::shared_ptr<const CameraFrame> firstFrame(const fs::path& video)
{
    const std::atomic<bool> stop{false};
    auto input = FfmpegInput::open(video.string(), FfmpegInput::Kind::File, {}, stop);
    if (!input)
        return nullptr;
    auto next = input->next(stop);
    return next ? next->frame : nullptr;
}

bool near(int a, int b)
{
    return std::abs(a - b) <= 12;  // lossy coding and chroma sampling
}

struct Format {
    const char* codec;
    const char* pixelFormat;
};

TEST(DecodedFrame, DrawsUprightAtThePanelSizeInEveryCameraFormat)
{
    TempFolder folder;
    for (const Format format :
         {Format{"mjpeg", "yuvj422p"}, Format{"rawvideo", "yuyv422"}, Format{"rawvideo", "bgr24"}}) {
        const auto frame = firstFrame(encoded(folder, format.codec, format.pixelFormat));
        ASSERT_NE(frame, nullptr) << format.pixelFormat;
        EXPECT_EQ(frame->size(), (FrameSize{64, 48}));
        for (const auto& [width, height] : {std::pair{32, 24}, std::pair{64, 48}}) {
            const int stride = 4 * width;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height);
            frame->drawScaled(pixels.data(), width, height, stride);
            for (int quarter = 0; quarter < 4; ++quarter) {
                // The middle of each quarter, away from its edges.
                const int x = width / 4 + (quarter % 2) * width / 2;
                const int y = height / 4 + (quarter / 2) * height / 2;
                const std::uint8_t* pixel = pixels.data() + static_cast<std::size_t>(y) * stride + 4 * x;
                for (int c = 0; c < 3; ++c)
                    EXPECT_TRUE(near(pixel[c], kQuarters[quarter][c]))
                        << format.pixelFormat << " " << width << " x " << height << ", quarter " << quarter
                        << ", channel " << c << ": " << int{pixel[c]};
                EXPECT_EQ(pixel[3], 255);
            }
        }
    }
}

TEST(DecodedFrame, ItsBitmapIsBottomUpAndMadeOnce)
{
    TempFolder folder;
    const auto frame = firstFrame(encoded(folder, "mjpeg", "yuvj422p"));
    ASSERT_NE(frame, nullptr);
    const Frame24& bitmap = frame->bitmap();
    EXPECT_EQ(&frame->bitmap(), &bitmap);
    ASSERT_EQ(bitmap.width(), 64);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int x = 16 + (quarter % 2) * 32;
        const int y = 12 + (quarter / 2) * 24;
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(near(bitmap.scanLine(y)[3 * x + c], kQuarters[quarter][c])) << "quarter " << quarter;
    }
}

}  // namespace
}  // namespace varnok::test
