/*
 * Copies of a frame share one pixel buffer until somebody asks to write: the non-const scanLine
 * goes through ownBits, which first gives that copy a buffer of its own. Reading and comparing
 * never copy pixels.
 */
#include "image/Frame24.h"

#include <algorithm>
#include <stdexcept>

namespace varnok {

namespace {

void checkSize(int width, int height)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative frame size");
}

}  // namespace

Frame24::Frame24(int width, int height) : width_(width), height_(height)
{
    checkSize(width, height);
    bits_ = std::make_shared<PictureBytes>(static_cast<std::size_t>(strideFor(width)) * height, 0);
}

Frame24::Frame24(int width, int height, Unwritten) : width_(width), height_(height)
{
    checkSize(width, height);
    bits_ = std::make_shared<PictureBytes>(static_cast<std::size_t>(strideFor(width)) * height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // For width 5 a row has 15 bytes in a stride of 16, so one filler byte; for width 4 there is
    // none. Equality compares whole buffers, so unset filler could make equal pictures differ.
    const std::size_t filler = static_cast<std::size_t>(stride()) - rowBytes;
    if (filler == 0)
        return;
    for (int row = 0; row < height; ++row)
        std::fill_n(scanLine(row) + rowBytes, filler, std::uint8_t{0});
}

const PictureBytes& Frame24::bits() const
{
    // A default-made frame has no buffer, yet callers still get a reference that stays valid.
    static const PictureBytes none;
    return bits_ ? *bits_ : none;
}

PictureBytes& Frame24::ownBits()
{
    // Only this copy can take the count from 1 to 2, so 1 means it is alone.
    if (!bits_)
        bits_ = std::make_shared<PictureBytes>();
    else if (bits_.use_count() > 1)
        bits_ = std::make_shared<PictureBytes>(*bits_);
    return *bits_;
}

bool Frame24::operator==(const Frame24& other) const
{
    return width_ == other.width_ && height_ == other.height_ && (bits_ == other.bits_ || bits() == other.bits());
}

}  // namespace varnok
