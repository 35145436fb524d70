#pragma once

#include <cstdint>
#include <span>

namespace varnok {

// The Huffman tables the JPEG standard gives as typical (its Annex K): those
// a Motion-JPEG camera that sends no DHT segment codes with, and a decoder
// assumes for it, though not every player does. As four DHT segments,
// luminance DC and AC then chrominance DC and AC, the order libjpeg writes
// them in.
std::span<const std::uint8_t> standardHuffmanSegments();

}  // namespace varnok
