// Frames as cameras deliver them, Motion-JPEG undecoded and the rest as
// FFmpeg decodes them: drawn for the preview straight from what came, made
// 24-bit only when asked.
#include "capture/FfmpegInput.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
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
    auto input = FfmpegInput::open(video.string(), FfmpegInput::Kind::File, stop);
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

TEST(CameraFrames, DrawUprightAtAnyPanelSizeInEveryCameraFormat)
{
    TempFolder folder;
    for (const Format format :
         {Format{"mjpeg", "yuvj422p"}, Format{"rawvideo", "yuyv422"}, Format{"rawvideo", "bgr24"}}) {
        const auto frame = firstFrame(encoded(folder, format.codec, format.pixelFormat));
        ASSERT_NE(frame, nullptr) << format.pixelFormat;
        EXPECT_EQ(frame->size(), (FrameSize{64, 48}));
        // The JPEG decoder's own reductions, and sizes between them.
        for (const auto& [width, height] : {std::pair{64, 48}, std::pair{32, 24}, std::pair{16, 12},
                                            std::pair{40, 30}, std::pair{100, 60}}) {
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

TEST(CameraFrames, AJpegFramesBitmapIsBottomUpAndMadeOnce)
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

// The frames of a video, as the reader delivers them.
std::vector<std::shared_ptr<const CameraFrame>> allFrames(const fs::path& video)
{
    const std::atomic<bool> stop{false};
    auto input = FfmpegInput::open(video.string(), FfmpegInput::Kind::File, stop);
    std::vector<std::shared_ptr<const CameraFrame>> frames;
    while (input) {
        auto next = input->next(stop);
        if (!next)
            break;
        frames.push_back(next->frame);
    }
    return frames;
}

TEST(CameraFrames, AJpegFrameIsThePictureFfmpegDecodes)
{
    TempFolder folder;
    const fs::path video = folder.path() / "scene.avi";
    const fs::path raw = folder.path() / "scene.bgr";
    const std::string encode = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=10 -frames:v 3 -c:v mjpeg "
                               "-q:v 3 " + video.string();
    const std::string decode =
        "ffmpeg -v error -y -i " + video.string() + " -f rawvideo -pix_fmt bgr24 " + raw.string();
    ASSERT_EQ(std::system(encode.c_str()), 0);
    ASSERT_EQ(std::system(decode.c_str()), 0);
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto frames = allFrames(video);
    ASSERT_EQ(frames.size(), 3u);
    constexpr std::size_t kFrameBytes = 320 * 240 * 3;
    ASSERT_EQ(expected.size(), 3 * kFrameBytes);
    for (std::size_t n = 0; n < frames.size(); ++n) {
        const Frame24& bitmap = frames[n]->bitmap();
        long long apart = 0;
        long long bias = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 3 * 320; ++x) {
                const int difference =
                    bitmap.scanLine(y)[x] - static_cast<std::uint8_t>(expected[n * kFrameBytes + (y * 320 * 3) + x]);
                apart += std::abs(difference);
                bias += difference;
            }
        }
        // The decoders fill in colour between samples differently at sharp
        // edges; they agree on the picture.
        EXPECT_LT(static_cast<double>(apart) / kFrameBytes, 4.0) << "frame " << n;
        EXPECT_LT(std::abs(static_cast<double>(bias) / kFrameBytes), 1.0) << "frame " << n;
    }
}

TEST(CameraFrames, ADamagedJpegFrameIsSkippedNotShownBlack)
{
    TempFolder folder;
    const fs::path video = folder.path() / "damaged.avi";
    const std::string encode = "ffmpeg -v error -y -f lavfi -i color=c=white:size=64x48:rate=10 -frames:v 3 "
                               "-c:v mjpeg " + video.string();
    ASSERT_EQ(std::system(encode.c_str()), 0);
    // Spoil the start-of-image marker of the second picture.
    std::fstream file(video, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t first = bytes.find("\xFF\xD8\xFF");
    const std::size_t second = bytes.find("\xFF\xD8\xFF", first + 1);
    ASSERT_NE(second, std::string::npos);
    file.seekp(static_cast<std::streamoff>(second));
    file.write("\0\0\0", 3);
    file.close();

    const auto frames = allFrames(video);
    ASSERT_EQ(frames.size(), 2u);
    for (const auto& frame : frames)
        EXPECT_GT(frame->bitmap().scanLine(24)[3 * 32], 240) << "white, as it was";
}

}  // namespace
}  // namespace varnok::test
