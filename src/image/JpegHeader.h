#pragma once

#include "image/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnok {

// What the markers of an 8-bit JPEG say up to its first scan, read without
// decoding any of the picture but checked as libjpeg checks them when it
// reads a header: enough to tell a camera's frame from garbage at every
// frame, cheaply, and to write one into a file as it came.
struct JpegHeader {
    FrameSize size;
    // Baseline or extended sequential with Huffman coding: what every
    // Motion-JPEG player decodes.
    bool sequential = false;
    // Three components, the luminance at twice the chrominance across and
    // once or twice down (4:2:2, 4:2:0): how cameras send it, and what every
    // player takes.
    bool cameraSampling = false;
    // Every Huffman table the first scan codes with is in the frame, or none
    // is: Motion-JPEG cameras often leave them out and rely on the standard
    // ones.
    bool huffmanTables = false;
    bool someHuffmanTables = false;
    // The sum of the 64 quantisers of the first component's table (the
    // luminance): the smaller, the finer the picture was kept. Nothing when
    // that table did not come before the scan.
    std::optional<int> lumaQuantiserSum;
    // Where the first scan's marker begins.
    std::size_t scanStart = 0;
};

// Nothing when the data is no JPEG whose header libjpeg reads as a picture it
// decodes, or its markers end before the first scan.
std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> jpeg);

}  // namespace varnok
