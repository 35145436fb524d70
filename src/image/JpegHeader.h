#pragma once

#include "image/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnok {

// What the markers of a baseline, extended or progressive 8-bit JPEG say up
// to its first scan, read without decoding any of the picture: enough to
// tell a camera's frame from garbage at every frame, cheaply, and to write
// one into a file as it came.
struct JpegHeader {
    FrameSize size;
    // Baseline or extended sequential with Huffman coding: what every
    // Motion-JPEG player decodes.
    bool sequential = false;
    // The frame brings its own Huffman tables; Motion-JPEG cameras often
    // leave them out and rely on the standard ones.
    bool huffmanTables = false;
    // The sum of the 64 quantisers of the first component's table (the
    // luminance): the smaller, the finer the picture was kept. Nothing when
    // that table did not come before the scan.
    std::optional<int> lumaQuantiserSum;
    // Where the first scan's marker begins.
    std::size_t scanStart = 0;
};

// Nothing when the data is no JPEG that libjpeg decodes, or its markers end
// before the first scan.
std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> jpeg);

}  // namespace varnok
