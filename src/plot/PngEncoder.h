#pragma once

#include "plot/RgbPicture.h"

#include <vector>

namespace varnok {

// The picture as the bytes of a PNG file, by FFmpeg's PNG encoder. Throws
// std::runtime_error, in FFmpeg's words, when it cannot be encoded. Any
// thread.
std::vector<unsigned char> encodePng(const RgbPicture& picture);

}  // namespace varnok
