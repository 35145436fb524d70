#pragma once

#include "image/FrameSize.h"

#include <optional>

struct AVFormatContext;

namespace varnok {

// The size the first picture of a still-picture stream (JPEG, PNG) declares
// in its header, read without decoding any of it: the decoder refuses an
// oversized picture before it says how large it is. Reads packets from the
// input; nothing when the header does not tell.
std::optional<FrameSize> firstPictureSize(AVFormatContext* format, int stream);

}  // namespace varnok
