#include "record/JpegPassthrough.h"

#include "image/JpegHeader.h"
#include "record/StandardHuffmanTables.h"

namespace varnok {
namespace {

// Where the picture ends: after its end marker, zero padding after it left
// out; nothing for a frame cut short.
std::optional<std::size_t> wholeEnd(std::span<const std::uint8_t> jpeg, std::size_t scanStart)
{
    std::size_t end = jpeg.size();
    while (end > scanStart && jpeg[end - 1] == 0)
        --end;
    if (end < scanStart + 4 || jpeg[end - 2] != 0xFF || jpeg[end - 1] != 0xD9)
        return std::nullopt;
    return end;
}

}  // namespace

bool JpegPassthrough::keptAsAsked(const JpegHeader& header) const
{
    // At least as fine as the quality asks, and not so much finer that the
    // files grow far beyond what it asks.
    return header.lumaQuantiserSum && *header.lumaQuantiserSum <= encoderQuantiserSum_ &&
           2 * *header.lumaQuantiserSum >= encoderQuantiserSum_;
}

bool JpegPassthrough::packetOf(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& packet) const
{
    const auto header = readJpegHeader(jpeg);
    if (!header || !header->sequential || !header->cameraSampling || header->size != size_ || !keptAsAsked(*header) ||
        (!header->huffmanTables && header->someHuffmanTables))
        return false;
    const auto end = wholeEnd(jpeg, header->scanStart);
    if (!end)
        return false;
    const auto scan = jpeg.begin() + static_cast<std::ptrdiff_t>(header->scanStart);
    packet.assign(jpeg.begin(), scan);
    if (!header->huffmanTables) {
        const std::span<const std::uint8_t> tables = standardHuffmanSegments();
        packet.insert(packet.end(), tables.begin(), tables.end());
    }
    packet.insert(packet.end(), scan, jpeg.begin() + static_cast<std::ptrdiff_t>(*end));
    return true;
}

}  // namespace varnok
