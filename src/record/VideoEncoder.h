#pragma once

#include "image/FrameSize.h"
#include "record/Compression.h"

#include <string>

struct AVCodecContext;

namespace varnok {

// Opens the encoder a compression names for pictures of `size` (made even:
// 4:2:0 pictures have even sides) at `framesPerSecond`, on the thread that
// feeds it, with the quality asked for; `globalHeader` when the container
// keeps the stream's headers apart. Null, with FFmpeg's reason in `error`,
// when it cannot. The caller owns the context (avcodec_free_context).
AVCodecContext* openVideoEncoder(const Compression& compression, FrameSize size, double framesPerSecond,
                                 bool globalHeader, std::string& error);

}  // namespace varnok
