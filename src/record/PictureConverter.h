#pragma once

#include "image/Frame24.h"

struct AVFrame;
struct SwsContext;

namespace varnok {

// Converts a camera's pictures into an encoder's, in one pass of swscale
// from whatever raw format they came in (YUYV, planar YUV, NV12, 24-bit
// bitmaps, ...), honouring the range of each side: a full-range source
// (JPEG's, FFmpeg's yuvj formats) into a limited-range encoder is
// stretched back, and the other way round. The converter is kept while the
// source's size, format and range stay the same. One thread's.
class PictureConverter {
public:
    PictureConverter() = default;
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // Fills `target` (writable, its format, size and range set) from the
    // source; false when swscale has no converter for it.
    bool convert(const AVFrame& source, AVFrame& target);
    bool convert(const Frame24& source, AVFrame& target);

private:
    // A picture's size, format and range.
    struct Shape {
        int width = 0;
        int height = 0;
        int format = -1;
        bool fullRange = false;
        bool operator==(const Shape&) const = default;
    };
    bool convert(const Shape& source, const std::uint8_t* const planes[], const int strides[], AVFrame& target);
    bool prepare(const Shape& source, const AVFrame& target);

    // The converter and the pictures it was made for.
    SwsContext* scaler_ = nullptr;
    Shape from_;
    Shape to_;
};

}  // namespace varnok
