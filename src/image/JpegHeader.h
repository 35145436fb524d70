#pragma once

#include "image/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace varnok {

// What the markers of a baseline, extended or progressive 8-bit JPEG say up
// to its first scan, read without decoding any of the picture: enough to
// tell a camera's frame from garbage at every frame, cheaply, and to write
// one into a file as it came.
struct JpegHeader {
    FrameSize size;
    // The frame brings its own Huffman tables; Motion-JPEG cameras often
    // leave them out and rely on the standard ones.
    bool huffmanTables = false;
    // Where the first scan's marker begins.
    std::size_t scanStart = 0;
};

// Nothing when the data is no JPEG that libjpeg decodes, or its markers end
// before the first scan.
std::optional<JpegHeader> readJpegHeader(const std::uint8_t* data, std::size_t bytes);

}  // namespace varnok
