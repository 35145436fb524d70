#pragma once

#include "image/CameraFrame.h"

struct AVFrame;

namespace varnok {

// A frame as FFmpeg decoded it, in the camera's own pixel format, holding a
// reference to the decoder's picture. Each thread that converts frames
// keeps its own converters.
class DecodedFrame : public CameraFrame {
public:
    explicit DecodedFrame(const AVFrame* decoded);
    ~DecodedFrame() override;
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;

    FrameSize size() const override;
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override;

protected:
    Frame24 makeBitmap() const override;

private:
    AVFrame* frame_;
};

}  // namespace varnok
