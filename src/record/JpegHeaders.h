#pragma once

#include "image/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnok {

// What the markers of a JPEG picture say before its scan, read without
// decoding any of it.
struct JpegHeaders {
    FrameSize size;
    // Baseline or extended sequential with Huffman coding, 8 bits a sample:
    // what every Motion-JPEG player decodes.
    bool sequential = false;
    // The sum of the 64 quantisers of the first component's table (the
    // luminance): the smaller, the finer the picture was kept.
    int lumaQuantiserSum = 0;
    bool huffmanTables = false;  // a DHT segment comes before the scan
    std::size_t scanAt = 0;      // where the first SOS marker stands
};

// The headers of a whole JPEG picture; nothing for data that is none or is
// cut short: no SOI first, a segment that runs past the end, no frame header
// or no table for its first component before the scan, no EOI at the end
// (zero bytes a camera pads the frame with aside).
std::optional<JpegHeaders> readJpegHeaders(std::span<const std::uint8_t> jpeg);

}  // namespace varnok
