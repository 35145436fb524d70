#pragma once

#include "image/Frame24.h"

#include <cstdint>
#include <vector>

namespace varnok {

// The frame shrunk to fit kThumbnailWidth x kThumbnailHeight, its shape
// kept, as JPEG bytes: what an event list shows of an event.
inline constexpr int kThumbnailWidth = 160;
inline constexpr int kThumbnailHeight = 120;

std::vector<std::uint8_t> thumbnailJpeg(const Frame24& frame);

// The frame shrunk by averaging each block of source pixels onto one.
Frame24 shrunkToFit(const Frame24& frame, int width, int height);

}  // namespace varnok
