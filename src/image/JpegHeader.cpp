#include "image/JpegHeader.h"

namespace varnok {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kHuffmanTables = 0xC4;

int bigEndian16(const std::uint8_t* at)
{
    return at[0] << 8 | at[1];
}

// Markers without a length after them.
bool standalone(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Frame kinds an 8-bit libjpeg decodes: Huffman baseline, extended and
// progressive, and their arithmetic-coded twins. Lossless and hierarchical
// frames are not pictures it can give.
bool decodableFrame(std::uint8_t marker)
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

bool isFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != kHuffmanTables && marker != 0xC8 && marker != 0xCC;
}

// The size a frame header declares; nothing for one libjpeg refuses.
std::optional<FrameSize> frameSize(std::uint8_t marker, const std::uint8_t* segment, int length)
{
    if (!decodableFrame(marker) || length < 8 || segment[0] != 8)
        return std::nullopt;
    const FrameSize size{bigEndian16(segment + 3), bigEndian16(segment + 1)};
    const int components = segment[5];
    if (size.width == 0 || size.height == 0 || (components != 1 && components != 3) || length < 6 + 3 * components)
        return std::nullopt;
    return size;
}

}  // namespace

std::optional<JpegHeader> readJpegHeader(const std::uint8_t* data, std::size_t bytes)
{
    if (bytes < 4 || data[0] != 0xFF || data[1] != kStartOfImage)
        return std::nullopt;
    JpegHeader header;
    bool sized = false;
    std::size_t at = 2;
    while (at + 1 < bytes) {
        if (data[at] != 0xFF)
            return std::nullopt;
        const std::size_t markerAt = at;
        while (at < bytes && data[at] == 0xFF)  // fill bytes
            ++at;
        if (at >= bytes)
            return std::nullopt;
        const std::uint8_t marker = data[at++];
        if (marker == 0x00)
            return std::nullopt;
        if (standalone(marker))
            continue;
        if (marker == kEndOfImage)
            return std::nullopt;
        if (marker == kStartOfScan) {
            if (!sized)
                return std::nullopt;
            header.scanStart = markerAt;
            return header;
        }
        if (at + 2 > bytes)
            return std::nullopt;
        const int length = bigEndian16(data + at);
        if (length < 2 || at + static_cast<std::size_t>(length) > bytes)
            return std::nullopt;
        if (isFrame(marker)) {
            const auto size = frameSize(marker, data + at + 2, length - 2);
            if (!size || sized)
                return std::nullopt;
            header.size = *size;
            sized = true;
        }
        header.huffmanTables = header.huffmanTables || marker == kHuffmanTables;
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace varnok
