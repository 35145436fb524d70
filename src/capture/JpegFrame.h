#pragma once

#include "image/CameraFrame.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace varnok {

// A Motion-JPEG frame kept as the camera sent it and decoded by libjpeg only
// when it is used: for the preview straight at a reduced size (a half, a
// quarter, an eighth) when the panel is that much smaller, and whole for a
// grab or a recording. Frames nobody uses are never decoded. The bytes are
// what the camera sent, held by the frame (and the frames made from it by
// withoutBitmap()) for as long as any of them lives; nothing changes them.
class JpegFrame : public CameraFrame {
public:
    // Copies the bytes: a driver's buffer goes back to the driver.
    JpegFrame(const std::uint8_t* data, std::size_t bytes, FrameSize size);
    // Shares bytes that nobody changes, as a demuxer's packet: no copy.
    JpegFrame(std::shared_ptr<const std::uint8_t> data, std::size_t bytes, FrameSize size)
        : data_(std::move(data)), bytes_(bytes), size_(size)
    {
    }

    // True when the markers declare a picture of `size`, checked as libjpeg
    // checks a header; read without decoding any of it, as at every frame.
    static bool readable(const std::uint8_t* data, std::size_t bytes, FrameSize size);

    FrameSize size() const override { return size_; }
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override;
    std::shared_ptr<const CameraFrame> withoutBitmap() const override;
    std::size_t deliveredBytes() const override { return bytes_; }
    std::span<const std::uint8_t> jpegData() const override { return {data_.get(), bytes_}; }

protected:
    Frame24 makeBitmap() const override;

private:
    std::shared_ptr<const std::uint8_t> data_;
    std::size_t bytes_;
    FrameSize size_;
};

}  // namespace varnok
