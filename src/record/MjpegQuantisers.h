#pragma once

#include <optional>

namespace varnok {

// The sum of the luminance quantisers that the Motion-JPEG encoder keeps a
// picture with at `quality` (1 to 100), read from a small picture it encodes
// so that what counts is what this FFmpeg does; nothing when it cannot be
// told.
std::optional<int> mjpegLumaQuantiserSum(int quality);

}  // namespace varnok
