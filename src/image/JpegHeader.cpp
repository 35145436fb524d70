#include "image/JpegHeader.h"

#include <array>

namespace varnok {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kQuantisationTables = 0xDB;
constexpr std::uint8_t kHuffmanTables = 0xC4;

int bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] << 8 | bytes[at + 1];
}

// Markers without a length after them.
bool standalone(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// A start-of-frame marker: SOF0 to SOF15 but DHT, JPG and DAC.
bool isFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 && marker != 0xCC;
}

// Frame kinds an 8-bit libjpeg decodes: Huffman baseline, extended and
// progressive, and their arithmetic-coded twins. Lossless and hierarchical
// frames are not pictures it can give.
bool decodableFrame(std::uint8_t marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

// The segments before the scan, as far as they matter here.
class SegmentReader {
public:
    // Reads one segment's body; false for one libjpeg would refuse.
    bool read(std::uint8_t marker, std::span<const std::uint8_t> body)
    {
        if (marker == kQuantisationTables)
            return readTables(body);
        header.huffmanTables = header.huffmanTables || marker == kHuffmanTables;
        if (isFrame(marker))
            return readFrame(marker, body);
        return true;
    }
    // The header, once the scan begins at `scanStart`; nothing without a
    // frame header before it.
    std::optional<JpegHeader> atScan(std::size_t scanStart)
    {
        if (!framed_)
            return std::nullopt;
        header.scanStart = scanStart;
        if (lumaTable_ < tableSums_.size() && tableSums_[lumaTable_] >= 0)
            header.lumaQuantiserSum = tableSums_[lumaTable_];
        return header;
    }

    JpegHeader header;

private:
    // One or more tables, each 64 quantisers of 8 or 16 bits.
    bool readTables(std::span<const std::uint8_t> body)
    {
        for (std::size_t at = 0; at < body.size();) {
            const bool wide = body[at] >> 4;
            const std::size_t slot = body[at] & 0x0F;
            const std::size_t bytes = wide ? 128 : 64;
            if (slot >= tableSums_.size() || at + 1 + bytes > body.size())
                return false;
            int sum = 0;
            for (std::size_t i = 0; i < 64; ++i)
                sum += wide ? bigEndian16(body, at + 1 + 2 * i) : body[at + 1 + i];
            tableSums_[slot] = sum;
            at += 1 + bytes;
        }
        return true;
    }
    // Precision, height, width, components (id, sampling, table).
    bool readFrame(std::uint8_t marker, std::span<const std::uint8_t> body)
    {
        if (framed_ || !decodableFrame(marker) || body.size() < 6 || body[0] != 8)
            return false;
        const int components = body[5];
        header.size = {bigEndian16(body, 3), bigEndian16(body, 1)};
        if (header.size.width == 0 || header.size.height == 0 || (components != 1 && components != 3) ||
            body.size() < 6 + 3 * static_cast<std::size_t>(components))
            return false;
        header.sequential = marker == 0xC0 || marker == 0xC1;
        lumaTable_ = body[8];
        framed_ = true;
        return true;
    }

    std::array<int, 4> tableSums_{-1, -1, -1, -1};
    std::size_t lumaTable_ = 0;
    bool framed_ = false;
};

}  // namespace

std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != kStartOfImage)
        return std::nullopt;
    SegmentReader reader;
    std::size_t at = 2;
    while (at + 1 < jpeg.size()) {
        if (jpeg[at] != 0xFF)
            return std::nullopt;
        const std::size_t markerAt = at;
        while (at < jpeg.size() && jpeg[at] == 0xFF)  // fill bytes
            ++at;
        if (at >= jpeg.size())
            return std::nullopt;
        const std::uint8_t marker = jpeg[at++];
        if (standalone(marker))
            continue;
        if (marker == 0x00 || marker == kEndOfImage)
            return std::nullopt;
        if (marker == kStartOfScan)
            return reader.atScan(markerAt);
        if (at + 2 > jpeg.size())
            return std::nullopt;
        const auto length = static_cast<std::size_t>(bigEndian16(jpeg, at));
        if (length < 2 || at + length > jpeg.size() || !reader.read(marker, jpeg.subspan(at + 2, length - 2)))
            return std::nullopt;
        at += length;
    }
    return std::nullopt;
}

}  // namespace varnok
