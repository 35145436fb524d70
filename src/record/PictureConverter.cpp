#include "record/PictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <utility>

namespace varnok {
namespace {

// FFmpeg's old full-range formats as the plain format and its range:
// swscale takes them either way but warns of the old ones at every new
// converter.
std::pair<AVPixelFormat, bool> plainFormat(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P:
        return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P:
        return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P:
        return {AV_PIX_FMT_YUV440P, true};
    case AV_PIX_FMT_YUVJ411P:
        return {AV_PIX_FMT_YUV411P, true};
    default:
        return {format, false};
    }
}

}  // namespace

PictureConverter::~PictureConverter()
{
    sws_freeContext(scaler_);
}

bool PictureConverter::convert(const AVFrame& source, AVFrame& target)
{
    const auto [format, oldFullRange] = plainFormat(static_cast<AVPixelFormat>(source.format));
    const Shape from{source.width, source.height, format, oldFullRange || source.color_range == AVCOL_RANGE_JPEG};
    return convert(from, source.data, source.linesize, target);
}

bool PictureConverter::convert(const Frame24& source, AVFrame& target)
{
    // The bitmap's rows are bottom-up: start at the top row, step backwards.
    const std::uint8_t* planes[1] = {source.scanLine(0)};
    const int strides[1] = {-source.stride()};
    return convert({source.width(), source.height(), AV_PIX_FMT_BGR24, false}, planes, strides, target);
}

bool PictureConverter::convert(const Shape& source, const std::uint8_t* const planes[], const int strides[],
                               AVFrame& target)
{
    if (!prepare(source, target))
        return false;
    sws_scale(scaler_, planes, strides, 0, source.height, target.data, target.linesize);
    return true;
}

// The converter for the source, made anew only when it or the target
// changes. The ranges are set before it is set up, so that the converter
// chosen honours them.
bool PictureConverter::prepare(const Shape& source, const AVFrame& target)
{
    const Shape to{target.width, target.height, target.format, target.color_range == AVCOL_RANGE_JPEG};
    if (scaler_ && source == from_ && to == to_)
        return true;
    sws_freeContext(scaler_);
    scaler_ = sws_alloc_context();
    if (!scaler_)
        return false;
    from_ = source;
    to_ = to;
    const std::pair<const char*, std::int64_t> options[] = {
        {"srcw", source.width}, {"srch", source.height}, {"src_format", source.format}, {"src_range", source.fullRange},
        {"dstw", to.width},     {"dsth", to.height},     {"dst_format", to.format},     {"dst_range", to.fullRange},
        {"sws_flags", SWS_BILINEAR}};
    for (const auto& [name, value] : options)
        av_opt_set_int(scaler_, name, value, 0);
    if (sws_init_context(scaler_, nullptr, nullptr) >= 0)
        return true;
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    return false;
}

}  // namespace varnok
