#include "record/JpegPassthrough.h"

#include "record/JpegHeaders.h"
#include "record/StandardHuffmanTables.h"

namespace varnok {

bool JpegPassthrough::packetOf(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& packet) const
{
    const auto headers = readJpegHeaders(jpeg);
    if (!headers || !headers->sequential || headers->size != size_ ||
        headers->lumaQuantiserSum > encoderQuantiserSum_)
        return false;
    const auto scan = jpeg.begin() + static_cast<std::ptrdiff_t>(headers->scanAt);
    packet.assign(jpeg.begin(), scan);
    if (!headers->huffmanTables) {
        const std::span<const std::uint8_t> tables = standardHuffmanSegments();
        packet.insert(packet.end(), tables.begin(), tables.end());
    }
    packet.insert(packet.end(), scan, jpeg.end());
    return true;
}

}  // namespace varnok
