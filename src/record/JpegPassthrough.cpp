#include "record/JpegPassthrough.h"

#include "image/JpegHeader.h"
#include "record/StandardHuffmanTables.h"

namespace varnok {
namespace {

// Whether the picture ends with its end marker, zero padding after it aside:
// a frame cut short is no packet to keep.
bool endsWhole(std::span<const std::uint8_t> jpeg, std::size_t scanStart)
{
    std::size_t end = jpeg.size();
    while (end > scanStart && jpeg[end - 1] == 0)
        --end;
    return end >= scanStart + 4 && jpeg[end - 2] == 0xFF && jpeg[end - 1] == 0xD9;
}

}  // namespace

bool JpegPassthrough::packetOf(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& packet) const
{
    const auto header = readJpegHeader(jpeg);
    if (!header || !header->sequential || header->size != size_ || !header->lumaQuantiserSum ||
        *header->lumaQuantiserSum > encoderQuantiserSum_ || !endsWhole(jpeg, header->scanStart))
        return false;
    const auto scan = jpeg.begin() + static_cast<std::ptrdiff_t>(header->scanStart);
    packet.assign(jpeg.begin(), scan);
    if (!header->huffmanTables) {
        const std::span<const std::uint8_t> tables = standardHuffmanSegments();
        packet.insert(packet.end(), tables.begin(), tables.end());
    }
    packet.insert(packet.end(), scan, jpeg.end());
    return true;
}

}  // namespace varnok
