/*
 * Walks a JPEG's markers from the start of the image to its first scan, handing each segment's
 * body to JpegSegments, which checks and collects what the header reports. The scan's own segment
 * ends the walk and yields the result.
 */
#include "image/JpegHeader.h"

#include "image/JpegSegments.h"

namespace varnok {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Markers without a length after them.
bool standalone(std::uint8_t marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

}  // namespace

std::optional<JpegHeader> readJpegHeader(std::span<const std::uint8_t> jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != kStartOfImage)
        return std::nullopt;
    JpegSegments segments;
    std::size_t at = 2;
    for (;;) {
        // Stray bytes before a marker are skipped, as libjpeg skips them.
        while (at < jpeg.size() && jpeg[at] != 0xFF)
            ++at;
        // With fill bytes, this is the first 0xFF of the run.
        const std::size_t markerAt = at;
        while (at < jpeg.size() && jpeg[at] == 0xFF)  // fill bytes
            ++at;
        // Three bytes must remain: the marker and its two length bytes.
        if (at + 3 > jpeg.size())
            return std::nullopt;
        const std::uint8_t marker = jpeg[at++];
        if (standalone(marker))
            continue;
        if (marker == 0x00 || marker == kEndOfImage)
            return std::nullopt;
        // The length counts its own two bytes: 00 43 is 67, leaving a body of 65.
        const auto length = static_cast<std::size_t>(jpeg[at] << 8 | jpeg[at + 1]);
        if (length < 2 || at + length > jpeg.size())
            return std::nullopt;
        const auto body = jpeg.subspan(at + 2, length - 2);
        if (marker == kStartOfScan)
            return segments.atScan(body, markerAt);
        if (!segments.read(marker, body))
            return std::nullopt;
        at += length;
    }
}

}  // namespace varnok
