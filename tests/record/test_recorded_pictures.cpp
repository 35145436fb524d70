// A compressed recording converts the camera's own pictures once, from
// whatever format they came in, into the encoder's: the files show the
// camera's grey levels, each range honoured, and no frame was turned into
// a bitmap on the way. Files read back with ffmpeg.
#include "record/CompressedRecorder.h"
#include "support/CameraDouble.h"
#include "support/Command.h"
#include "support/PatternFrames.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace varnok::test {
namespace {

constexpr FrameSize kSize{64, 48};

// A camera's frame that counts the bitmaps made of it, and is otherwise the
// frame it wraps.
class BitmapCounting : public CameraFrame {
public:
    BitmapCounting(std::shared_ptr<const CameraFrame> frame, std::atomic<int>& bitmaps)
        : frame_(std::move(frame)), bitmaps_(bitmaps)
    {
    }
    FrameSize size() const override { return frame_->size(); }
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override
    {
        frame_->drawScaled(pixels, width, height, stride);
    }
    std::shared_ptr<const CameraFrame> withoutBitmap() const override { return frame_->withoutBitmap(); }
    std::size_t deliveredBytes() const override { return frame_->deliveredBytes(); }
    const AVFrame* rawPicture() const override { return frame_->rawPicture(); }
    std::span<const std::uint8_t> jpegData() const override { return frame_->jpegData(); }

protected:
    Frame24 makeBitmap() const override
    {
        ++bitmaps_;
        return frame_->bitmap();
    }

private:
    std::shared_ptr<const CameraFrame> frame_;
    std::atomic<int>& bitmaps_;
};

// The file's pictures as ffmpeg decodes them, each as it stands in the file.
std::vector<Frame24> decodedPictures(const fs::path& file)
{
    const std::string bytes = commandOutput("ffmpeg -v error -i '" + file.string() +
                                            "' -fps_mode passthrough -f rawvideo -pix_fmt bgr24 -");
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(kSize.width);
    std::vector<Frame24> pictures;
    for (std::size_t at = 0; at + rowBytes * kSize.height <= bytes.size(); at += rowBytes * kSize.height) {
        Frame24& picture = pictures.emplace_back(kSize.width, kSize.height);
        for (int y = 0; y < kSize.height; ++y)
            std::memcpy(picture.scanLine(y), bytes.data() + at + rowBytes * y, rowBytes);
    }
    return pictures;
}

// How far a picture is from the nearest frame of the pattern.
int offPattern(const Frame24& picture, bool fullRange)
{
    int nearest = 255;
    for (std::uint64_t n = 0; n < 5; ++n)
        nearest = std::min(nearest, patternDistance(picture, n, fullRange));
    return nearest;
}

struct Source {
    const char* name;
    // Frame n of the pattern as this camera delivers it.
    std::function<std::shared_ptr<const CameraFrame>(int n)> frame;
    bool fullRange;  // the pattern's levels are full range
};

std::function<std::shared_ptr<const CameraFrame>(int)> raw(AVPixelFormat format, AVColorRange range)
{
    return [=](int n) { return rawPatternFrame(format, range, kSize, n); };
}

TEST(RecordedPictures, EachCamerasPictureComesOutWithItsGreyLevelsAndNoBitmap)
{
    const Source sources[] = {
        {"YUYV", raw(AV_PIX_FMT_YUYV422, AVCOL_RANGE_UNSPECIFIED), false},
        {"NV12", raw(AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG), false},
        {"4:2:2 in FFmpeg's old full-range format", raw(AV_PIX_FMT_YUVJ422P, AVCOL_RANGE_UNSPECIFIED), true},
        {"4:2:0 said to be full range", raw(AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG), true},
        {"Motion-JPEG", [](int n) { return jpegFrame(patternJpeg(kSize, n), kSize); }, true},
    };
    // Quality 100 keeps a Motion-JPEG camera's frames from passing as they came.
    const Compression codecs[] = {{VideoCodec::Mpeg4Part2, 75}, {VideoCodec::MotionJpeg, 100}};
    for (const Source& source : sources)
        for (const Compression& compression : codecs) {
            const bool mjpeg = compression.codec == VideoCodec::MotionJpeg;
            const std::string name = std::string(source.name) + (mjpeg ? " to Motion JPEG" : " to MPEG-4");
            TempFolder folder;
            const fs::path file = folder.path() / "recording.avi";
            std::atomic<int> bitmaps{0};
            Frames frames;
            for (int n = 0; n < 5; ++n)
                frames.push_back(std::make_shared<const BitmapCounting>(source.frame(n), bitmaps));
            const ListFeed camera(frames, kSize);
            CompressedRecorder recorder(file.string(), camera, compression);
            ASSERT_EQ(recordFrames(recorder, 10), RecordingEnd{}) << name;
            EXPECT_EQ(recorder.stats().passed, 0) << name;
            EXPECT_EQ(bitmaps, 0) << name << ": the picture went through a bitmap";
            const std::vector<Frame24> pictures = decodedPictures(file);
            ASSERT_GE(pictures.size(), 10u) << name;
            for (std::size_t k = 0; k < pictures.size(); ++k)
                EXPECT_GE(patternFrameOf(pictures[k], source.fullRange, 5), 0)
                    << name << ": picture " << k << " is off the pattern by "
                    << offPattern(pictures[k], source.fullRange);
        }
}

}  // namespace
}  // namespace varnok::test
