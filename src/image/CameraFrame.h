#pragma once

#include "image/Frame24.h"
#include "image/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

struct AVFrame;

namespace varnok {

// A frame as a camera delivered it. Its 24-bit bitmap is made on first use,
// once, whichever thread asks first, so that frames nobody grabs, records or
// analyses cost no conversion; the preview draws straight from the delivered
// pixels. Shared between threads as a const object.
//
// Ownership: a frame owns its pixels, or holds a counted reference to a
// buffer that lives as long as its last holder; never memory that a driver,
// a decoder or a source may take back. So any thread may keep a frame as long
// as it likes (the latest frame, the panel, a recording), after its camera
// was closed, reopened or destroyed; and no frame changes once made.
class CameraFrame {
public:
    virtual ~CameraFrame() = default;

    virtual FrameSize size() const = 0;
    const Frame24& bitmap() const
    {
        std::call_once(made_, [this] { bitmap_ = makeBitmap(); });
        return bitmap_;
    }
    // The picture scaled to width x height, top row first, four bytes a
    // pixel: blue, green, red, 255 (Qt's RGB32); rows `stride` bytes apart.
    virtual void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const = 0;
    // A new frame of the same delivered pixels, shared and not copied, but
    // without the bitmap this one may have made: what a store of many frames
    // keeps, so that a frame analysed meanwhile does not keep its bitmap
    // there too.
    virtual std::shared_ptr<const CameraFrame> withoutBitmap() const = 0;
    // The memory its delivered pixels take (JPEG data, raw planes), without
    // a bitmap made of them.
    virtual std::size_t deliveredBytes() const = 0;
    // The delivered picture in its raw pixel format (an FFmpeg frame), for a
    // converter that takes it without going through the bitmap; null for a
    // frame that came otherwise. Read only: it lives as long as the frame.
    virtual const AVFrame* rawPicture() const { return nullptr; }
    // The JPEG bytes as the camera sent them, for a recording that keeps or
    // decodes them as it needs; empty for a frame that came otherwise. They
    // live as long as the frame.
    virtual std::span<const std::uint8_t> jpegData() const { return {}; }

protected:
    virtual Frame24 makeBitmap() const = 0;

private:
    mutable std::once_flag made_;
    mutable Frame24 bitmap_;
};

// A frame that came as a 24-bit bitmap (the demo camera, a still picture).
class BitmapFrame : public CameraFrame {
public:
    explicit BitmapFrame(Frame24 frame) : frame_(std::move(frame)) {}
    FrameSize size() const override { return {frame_.width(), frame_.height()}; }
    void drawScaled(std::uint8_t* pixels, int width, int height, int stride) const override;
    std::shared_ptr<const CameraFrame> withoutBitmap() const override
    {
        return std::make_shared<const BitmapFrame>(frame_);
    }
    std::size_t deliveredBytes() const override
    {
        return static_cast<std::size_t>(frame_.stride()) * static_cast<std::size_t>(frame_.height());
    }

protected:
    Frame24 makeBitmap() const override { return frame_; }

private:
    Frame24 frame_;
};

inline std::shared_ptr<const CameraFrame> bitmapFrame(Frame24 frame)
{
    return std::make_shared<const BitmapFrame>(std::move(frame));
}

}  // namespace varnok
