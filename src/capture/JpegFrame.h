#pragma once

#include "image/CameraFrame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varnok {

// A Motion-JPEG frame kept as the camera sent it and decoded by libjpeg only
// when it is used: for the preview straight at a reduced size (a half, a
// quarter, an eighth) when the panel is that much smaller, and whole for a
// grab or a recording. Frames nobody uses are never decoded. The bytes are
// a copy of what the camera sent, shared only with the frames made from this
// one by withoutBitmap(); nothing changes them.
class JpegFrame : public CameraFrame {
public:
    JpegFrame(const std::uint8_t* data, std::size_t bytes, FrameSize size);

    // True when libjpeg reads the data's header as a picture of `size`.
    static bool readable(const std::uint8_t* data, std::size_t bytes, FrameSize size);
    // The size the header declares, read without decoding any of the
    // picture; nothing when libjpeg cannot read the header.
    static std::optional<FrameSize> declaredSize(const std::uint8_t* data, std::size_t bytes);

    FrameSize size() const override { return size_; }
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override;
    std::shared_ptr<const CameraFrame> withoutBitmap() const override;
    std::size_t deliveredBytes() const override { return jpeg_->size(); }
    std::span<const std::uint8_t> jpegData() const override { return *jpeg_; }

protected:
    Frame24 makeBitmap() const override;

private:
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;
    JpegFrame(Bytes jpeg, FrameSize size) : jpeg_(std::move(jpeg)), size_(size) {}

    Bytes jpeg_;
    FrameSize size_;
};

}  // namespace varnok
