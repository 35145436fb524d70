#include "capture/DecodedFrame.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <new>

namespace varnok {
namespace {

struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;

// A converter of this thread's, made again only when the sizes or formats
// change.
SwsContext* converter(Scaler& kept, const AVFrame& frame, int width, int height, AVPixelFormat format, int flags)
{
    kept.reset(sws_getCachedContext(kept.release(), frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), width, height, format, flags, nullptr,
                                    nullptr, nullptr));
    return kept.get();
}

}  // namespace

DecodedFrame::DecodedFrame(const AVFrame* decoded) : frame_(av_frame_clone(decoded))
{
    if (!frame_)
        throw std::bad_alloc();
}

DecodedFrame::~DecodedFrame()
{
    av_frame_free(&frame_);
}

std::shared_ptr<const CameraFrame> DecodedFrame::withoutBitmap() const
{
    return std::make_shared<const DecodedFrame>(frame_);  // a new reference to the same buffers
}

std::size_t DecodedFrame::deliveredBytes() const
{
    std::size_t bytes = 0;
    for (const AVBufferRef* buffer : frame_->buf)
        bytes += buffer ? buffer->size : 0;
    return bytes;
}

FrameSize DecodedFrame::size() const
{
    return {frame_->width, frame_->height};
}

Frame24 DecodedFrame::makeBitmap() const
{
    thread_local Scaler kept;
    const int width = frame_->width;
    const int height = frame_->height;
    SwsContext* scaler = converter(kept, *frame_, width, height, AV_PIX_FMT_BGR24, SWS_POINT);
    if (!scaler)
        return Frame24(width, height);
    Frame24 out(width, height, kUnwritten);
    // Written from the top row down, which is the end of the bottom-up buffer.
    std::uint8_t* planes[4] = {out.scanLine(0), nullptr, nullptr, nullptr};
    const int strides[4] = {-out.stride(), 0, 0, 0};
    sws_scale(scaler, frame_->data, frame_->linesize, 0, height, planes, strides);
    return out;
}

// Shrunk to the panel by the nearest pixels, as a reduced Motion-JPEG frame
// is: at that size nobody tells them from filtered ones, and they cost half
// as much. Enlarged, they would show as blocks.
void DecodedFrame::drawScaled(std::uint8_t* pixels, int width, int height, int stride) const
{
    thread_local Scaler kept;
    const bool shrunk = width <= frame_->width && height <= frame_->height;
    SwsContext* scaler =
        converter(kept, *frame_, width, height, AV_PIX_FMT_BGRA, shrunk ? SWS_POINT : SWS_FAST_BILINEAR);
    if (!scaler)
        return;
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(scaler, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
}

}  // namespace varnok
