#include "record/JpegHeaders.h"

#include <array>

namespace varnok {
namespace {

constexpr std::uint8_t kSoi = 0xD8;
constexpr std::uint8_t kEoi = 0xD9;
constexpr std::uint8_t kSos = 0xDA;
constexpr std::uint8_t kDqt = 0xDB;
constexpr std::uint8_t kDht = 0xC4;

int bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] << 8 | bytes[at + 1];
}

// A start-of-frame marker: SOF0 to SOF15 but DHT, JPG and DAC.
bool isFrameHeader(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

// The picture's segments before its scan, as far as they matter here.
class SegmentReader {
public:
    // Reads one segment's body; false for a malformed one.
    bool read(std::uint8_t marker, std::span<const std::uint8_t> body)
    {
        if (marker == kDqt)
            return readTables(body);
        if (marker == kDht)
            headers.huffmanTables = true;
        if (isFrameHeader(marker))
            return readFrame(marker, body);
        return true;
    }
    // Whether the scan may begin: a frame header came, and its first
    // component's table.
    bool complete()
    {
        if (lumaTable < 0 || tableSums[static_cast<std::size_t>(lumaTable)] < 0)
            return false;
        headers.lumaQuantiserSum = tableSums[static_cast<std::size_t>(lumaTable)];
        return true;
    }

    JpegHeaders headers;

private:
    // One or more tables, each 64 quantisers of 8 or 16 bits.
    bool readTables(std::span<const std::uint8_t> body)
    {
        for (std::size_t at = 0; at < body.size();) {
            const bool wide = body[at] >> 4;
            const std::size_t slot = body[at] & 0x0F;
            const std::size_t bytes = wide ? 128 : 64;
            if (slot >= tableSums.size() || at + 1 + bytes > body.size())
                return false;
            int sum = 0;
            for (std::size_t i = 0; i < 64; ++i)
                sum += wide ? bigEndian16(body, at + 1 + 2 * i) : body[at + 1 + i];
            tableSums[slot] = sum;
            at += 1 + bytes;
        }
        return true;
    }
    // Precision, height, width, components (id, sampling, table) from SOFn.
    bool readFrame(std::uint8_t marker, std::span<const std::uint8_t> body)
    {
        if (body.size() < 9 || body[5] == 0)
            return false;
        headers.sequential = (marker == 0xC0 || marker == 0xC1) && body[0] == 8;
        headers.size = {bigEndian16(body, 3), bigEndian16(body, 1)};
        lumaTable = body[8] < tableSums.size() ? body[8] : -1;
        return true;
    }

    std::array<int, 4> tableSums{-1, -1, -1, -1};
    int lumaTable = -1;
};

// Whether the picture ends with EOI, zero padding after it aside.
bool endsWhole(std::span<const std::uint8_t> jpeg, std::size_t scanAt)
{
    std::size_t end = jpeg.size();
    while (end > scanAt && jpeg[end - 1] == 0)
        --end;
    return end >= scanAt + 4 && jpeg[end - 2] == 0xFF && jpeg[end - 1] == kEoi;
}

}  // namespace

std::optional<JpegHeaders> readJpegHeaders(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != kSoi)
        return std::nullopt;
    SegmentReader reader;
    for (std::size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at] != 0xFF)
            return std::nullopt;
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill bytes before a marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= kEoi))  // no marker without a body belongs here
            return std::nullopt;
        if (marker == kSos) {
            reader.headers.scanAt = at;
            if (!reader.complete() || !endsWhole(jpeg, at))
                return std::nullopt;
            return reader.headers;
        }
        const auto length = static_cast<std::size_t>(bigEndian16(jpeg, at + 2));
        if (length < 2 || at + 2 + length > jpeg.size() || !reader.read(marker, jpeg.subspan(at + 4, length - 2)))
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace varnok
