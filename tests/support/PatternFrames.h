#pragma once

// Camera frames of the V4L2 camera double's pattern as each kind of camera
// delivers them, and a camera that hands them to a recorder one by one.
#include "capture/DecodedFrame.h"
#include "capture/JpegFrame.h"
#include "fake_v4l2_camera.h"
#include "record/CompressedRecorder.h"
#include "record/FrameFeed.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace varnok::test {

using Frames = std::vector<std::shared_ptr<const CameraFrame>>;

// Frame n as a raw picture in `format`: the pattern's grey levels in the
// luma plane, no colour.
inline std::shared_ptr<const CameraFrame> rawPatternFrame(AVPixelFormat format, AVColorRange range, FrameSize size,
                                                          int n)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = format;
    picture->color_range = range;
    picture->width = size.width;
    picture->height = size.height;
    EXPECT_GE(av_frame_get_buffer(picture, 0), 0);
    for (const AVBufferRef* buffer : picture->buf)  // the writes below add their bits to what is there
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(format);
    std::vector<std::uint16_t> line(static_cast<std::size_t>(size.width));
    for (int c = 0; c < layout->nb_components; ++c) {
        const int width = c == 0 ? size.width : AV_CEIL_RSHIFT(size.width, layout->log2_chroma_w);
        const int height = c == 0 ? size.height : AV_CEIL_RSHIFT(size.height, layout->log2_chroma_h);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                line[static_cast<std::size_t>(x)] = c == 0 ? fake_camera_luma(x, y, static_cast<std::uint64_t>(n)) : 128;
            av_write_image_line2(line.data(), picture->data, picture->linesize, layout, 0, y, c, width, 2);
        }
    }
    auto frame = std::make_shared<const DecodedFrame>(picture);
    av_frame_free(&picture);
    return frame;
}

// Frame n as a Motion-JPEG camera sends it, made by libjpeg at `quality`.
inline std::vector<std::uint8_t> patternJpeg(FrameSize size, int n, int quality = 90)
{
    const fake_frame made = fake_camera_jpeg(size.width, size.height, static_cast<std::uint64_t>(n), quality);
    std::vector<std::uint8_t> bytes(made.bytes, made.bytes + made.size);
    std::free(made.bytes);
    return bytes;
}

inline std::shared_ptr<const CameraFrame> jpegFrame(const std::vector<std::uint8_t>& bytes, FrameSize size)
{
    return std::make_shared<const JpegFrame>(bytes.data(), bytes.size(), size);
}

// A camera of `size` whose every look gives the next of its frames, round
// the list, so that a recorder takes each in turn; with `fresh` false it
// has one frame and nothing new, as a camera slower than the recording.
class ListFeed : public FrameFeed {
public:
    ListFeed(Frames frames, FrameSize size, bool fresh = true)
        : frames_(std::move(frames)), size_(size), fresh_(fresh)
    {
    }
    FrameSize frameSize() const override { return size_; }
    double framesPerSecond() const override { return 30; }
    NumberedFrame newest() const override
    {
        const std::uint64_t look = looks_++;
        return {frames_[look % frames_.size()], fresh_ ? look + 1 : 1};
    }

private:
    Frames frames_;
    FrameSize size_;
    bool fresh_;
    mutable std::atomic<std::uint64_t> looks_{0};
};

// Lets the recorder put `count` frames in its file, then ends it.
inline RecordingEnd recordFrames(CompressedRecorder& recorder, std::int64_t count)
{
    while (recorder.stats().encoded < count && !recorder.endedEarly())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return recorder.stop();
}

}  // namespace varnok::test
