#pragma once

#include "image/CameraFrame.h"

struct AVFrame;

namespace varnok {

// A frame in a raw pixel format (as FFmpeg decoded it, or as copied out of a
// V4L2 driver's buffer), holding a counted reference to its picture: the
// decoder's pooled buffers and the reader's own outlive the decoder and the
// reader that made them. Each thread that converts frames keeps its own
// converters.
class DecodedFrame : public CameraFrame {
public:
    explicit DecodedFrame(const AVFrame* decoded);
    ~DecodedFrame() override;
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;

    FrameSize size() const override;
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override;
    std::shared_ptr<const CameraFrame> withoutBitmap() const override;
    std::size_t deliveredBytes() const override;
    const AVFrame* rawPicture() const override { return frame_; }

protected:
    Frame24 makeBitmap() const override;

private:
    AVFrame* frame_;
};

}  // namespace varnok
