#include "capture/JpegFrame.h"

#include "image/JpegHeader.h"
#include "image/NearestDraw.h"
#include "record/JpegErrorExit.h"

#include <vector>

namespace varnok {
namespace {

// Where the decoded rows go.
class RowTarget {
public:
    virtual ~RowTarget() = default;
    // The picture comes at this size, told before any of it is decoded;
    // false stops there.
    virtual bool begin(int width, int height) = 0;
    virtual std::uint8_t* row(int y) = 0;
};

// Decodes at 1 / `denominator` of the size into `target`, pixels in `space`;
// false when the data is no picture or the target refused its size.
bool decodeJpeg(const std::uint8_t* data, std::size_t bytes, int denominator, J_COLOR_SPACE space,
                RowTarget& target)
{
    jpeg_decompress_struct info{};
    // A damaged frame shows what could be read of it.
    JpegErrorExit error{};
    info.err = error.install();
    // Nothing with a destructor lives between setjmp and the jumps.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned int>(denominator);
    info.out_color_space = space;
    jpeg_calc_output_dimensions(&info);
    if (!target.begin(static_cast<int>(info.output_width), static_cast<int>(info.output_height))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = target.row(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// libjpeg's size at 1 / denominator: rounded up.
int reduced(int side, int denominator)
{
    return (side + denominator - 1) / denominator;
}

class BitmapRows : public RowTarget {
public:
    explicit BitmapRows(Frame24& frame) : frame_(frame) {}
    bool begin(int width, int height) override { return width == frame_.width() && height == frame_.height(); }
    std::uint8_t* row(int y) override { return frame_.scanLine(y); }

private:
    Frame24& frame_;
};

class PixelRows : public RowTarget {
public:
    PixelRows(std::uint8_t* pixels, int width, int height, int stride)
        : pixels_(pixels), width_(width), height_(height), stride_(stride)
    {
    }
    bool begin(int width, int height) override { return width == width_ && height == height_; }
    std::uint8_t* row(int y) override { return pixels_ + static_cast<std::ptrdiff_t>(y) * stride_; }

private:
    std::uint8_t* pixels_;
    int width_;
    int height_;
    int stride_;
};

}  // namespace

namespace {

std::shared_ptr<const std::uint8_t> copied(const std::uint8_t* data, std::size_t bytes)
{
    auto copy = std::make_shared<std::vector<std::uint8_t>>(data, data + bytes);
    return {copy, copy->data()};
}

}  // namespace

JpegFrame::JpegFrame(const std::uint8_t* data, std::size_t bytes, FrameSize size)
    : JpegFrame(copied(data, bytes), bytes, size)
{
}

bool JpegFrame::readable(const std::uint8_t* data, std::size_t bytes, FrameSize size)
{
    const auto header = readJpegHeader({data, bytes});
    return header && header->size == size;
}

std::shared_ptr<const CameraFrame> JpegFrame::withoutBitmap() const
{
    return std::make_shared<const JpegFrame>(data_, bytes_, size_);
}

Frame24 JpegFrame::makeBitmap() const
{
    Frame24 frame(size_.width, size_.height, kUnwritten);
    BitmapRows rows(frame);
    if (!decodeJpeg(data_.get(), bytes_, 1, JCS_EXT_BGR, rows))
        return Frame24(size_.width, size_.height);
    return frame;
}

void JpegFrame::drawScaled(std::uint8_t* pixels, int width, int height, int stride) const
{
    // The most the decoder can reduce while keeping at least the drawn size.
    int denominator = 8;
    while (denominator > 1 &&
           (reduced(size_.width, denominator) < width || reduced(size_.height, denominator) < height))
        denominator /= 2;
    const int decodedWidth = reduced(size_.width, denominator);
    const int decodedHeight = reduced(size_.height, denominator);
    if (decodedWidth == width && decodedHeight == height) {
        PixelRows rows(pixels, width, height, stride);
        decodeJpeg(data_.get(), bytes_, denominator, JCS_EXT_BGRX, rows);  // the X byte comes as 255
        return;
    }
    thread_local std::vector<std::uint8_t> decoded;
    decoded.resize(static_cast<std::size_t>(4) * decodedWidth * decodedHeight);
    PixelRows rows(decoded.data(), decodedWidth, decodedHeight, 4 * decodedWidth);
    if (!decodeJpeg(data_.get(), bytes_, denominator, JCS_EXT_BGRX, rows))
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(4) * decodedWidth;
    drawNearest(
        decodedWidth, decodedHeight, 4, [&](int y) { return decoded.data() + y * rowBytes; }, pixels, width, height,
        stride);
}

}  // namespace varnok
