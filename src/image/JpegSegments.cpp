#include "image/JpegSegments.h"

#include <algorithm>

namespace varnok {
namespace {

constexpr std::uint8_t kQuantisationTables = 0xDB;
constexpr std::uint8_t kHuffmanTables = 0xC4;
constexpr std::uint8_t kRestartInterval = 0xDD;
// libjpeg's largest side.
constexpr int kMostSide = 65500;

int bigEndian16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] << 8 | bytes[at + 1];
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

}  // namespace

bool JpegSegments::read(std::uint8_t marker, std::span<const std::uint8_t> body)
{
    if (marker == kQuantisationTables)
        return readQuantisers(body);
    if (marker == kHuffmanTables)
        return readHuffman(body);
    if (isFrame(marker))
        return readFrame(marker, body);
    if (marker == kRestartInterval)
        return body.size() == 2;
    // Application data, comments and a line count are skipped; any other
    // marker is one libjpeg does not know here.
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE || marker == 0xDC;
}

// One or more tables, each 64 quantisers of 8 or 16 bits.
bool JpegSegments::readQuantisers(std::span<const std::uint8_t> body)
{
    for (std::size_t at = 0; at < body.size();) {
        const bool wide = body[at] >> 4;
        const std::size_t slot = body[at] & 0x0F;
        const std::size_t bytes = wide ? 128 : 64;
        if (slot >= quantiserSums_.size() || at + 1 + bytes > body.size())
            return false;
        int sum = 0;
        for (std::size_t i = 0; i < 64; ++i)
            sum += wide ? bigEndian16(body, at + 1 + 2 * i) : body[at + 1 + i];
        quantiserSums_[slot] = sum;
        at += 1 + bytes;
    }
    return true;
}

// One or more tables: class and slot, 16 counts of codes by length, the
// values.
bool JpegSegments::readHuffman(std::span<const std::uint8_t> body)
{
    for (std::size_t at = 0; at < body.size();) {
        const int kind = body[at] >> 4;
        const std::size_t slot = body[at] & 0x0F;
        if (kind > 1 || slot >= 4 || at + 17 > body.size())
            return false;
        std::size_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i)
            codes += body[at + i];
        if (codes > 256 || at + 17 + codes > body.size())
            return false;
        huffman_[static_cast<std::size_t>(kind) * 4 + slot] = true;
        header_.someHuffmanTables = true;
        at += 17 + codes;
    }
    return true;
}

// Precision, height, width, components (id, sampling, table).
bool JpegSegments::readFrame(std::uint8_t marker, std::span<const std::uint8_t> body)
{
    if (componentCount_ > 0 || !decodableFrame(marker) || body.size() < 6 || body[0] != 8)
        return false;
    const FrameSize size{bigEndian16(body, 3), bigEndian16(body, 1)};
    const int count = body[5];
    if (size.width == 0 || size.height == 0 || size.width > kMostSide || size.height > kMostSide ||
        (count != 1 && count != 3) || body.size() != 6 + 3 * static_cast<std::size_t>(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const auto at = 6 + 3 * static_cast<std::size_t>(i);
        Component& component = components_[static_cast<std::size_t>(i)];
        component = {body[at], body[at + 1] >> 4, body[at + 1] & 0x0F, body[at + 2]};
        if (component.across < 1 || component.across > 4 || component.down < 1 || component.down > 4 ||
            component.table >= quantiserSums_.size())
            return false;
    }
    header_.size = size;
    header_.sequential = marker == 0xC0 || marker == 0xC1;
    componentCount_ = count;
    return true;
}

bool JpegSegments::samplingOfCameras() const
{
    const Component& luma = components_[0];
    return componentCount_ == 3 && luma.across == 2 && (luma.down == 1 || luma.down == 2) &&
           std::all_of(components_.begin() + 1, components_.end(),
                       [](const Component& chroma) { return chroma.across == 1 && chroma.down == 1; });
}

// Components in the scan, each its id and its tables, then the spectral
// selection and approximation.
std::optional<JpegHeader> JpegSegments::atScan(std::span<const std::uint8_t> scan, std::size_t scanStart)
{
    if (componentCount_ == 0 || scan.empty())
        return std::nullopt;
    const std::size_t count = scan[0];
    if (count < 1 || count > static_cast<std::size_t>(componentCount_) || scan.size() != 4 + 2 * count)
        return std::nullopt;
    bool tablesThere = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t id = scan[1 + 2 * i];
        for (std::size_t earlier = 0; earlier < i; ++earlier)
            if (scan[1 + 2 * earlier] == id)
                return std::nullopt;
        const auto known = std::find_if(components_.begin(), components_.begin() + componentCount_,
                                        [id](const Component& component) { return component.id == id; });
        const std::size_t dc = scan[2 + 2 * i] >> 4;
        const std::size_t ac = scan[2 + 2 * i] & 0x0F;
        if (known == components_.begin() + componentCount_ || dc >= 4 || ac >= 4)
            return std::nullopt;
        tablesThere = tablesThere && huffman_[dc] && huffman_[4 + ac];
    }
    header_.huffmanTables = tablesThere;
    header_.cameraSampling = samplingOfCameras();
    if (const int sum = quantiserSums_[components_[0].table]; sum >= 0)
        header_.lumaQuantiserSum = sum;
    header_.scanStart = scanStart;
    return header_;
}

}  // namespace varnok
