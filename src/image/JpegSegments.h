#pragma once

#include "image/JpegHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace varnok {

// The segments of a JPEG before its first scan, checked as libjpeg checks
// them when it reads a header: what the frame, its tables and its scan say.
class JpegSegments {
public:
    // Reads one segment's body; false for one libjpeg would refuse.
    bool read(std::uint8_t marker, std::span<const std::uint8_t> body);
    // The header, from the first scan's body beginning at `scanStart`;
    // nothing for a scan libjpeg would refuse or one without a frame before.
    std::optional<JpegHeader> atScan(std::span<const std::uint8_t> scan, std::size_t scanStart);

private:
    struct Component {
        std::uint8_t id = 0;
        int across = 0;
        int down = 0;
        std::size_t table = 0;
    };

    bool readQuantisers(std::span<const std::uint8_t> body);
    bool readHuffman(std::span<const std::uint8_t> body);
    bool readFrame(std::uint8_t marker, std::span<const std::uint8_t> body);
    bool samplingOfCameras() const;

    JpegHeader header_;
    std::array<int, 4> quantiserSums_{-1, -1, -1, -1};
    // DC tables 0 to 3, then AC tables 0 to 3.
    std::array<bool, 8> huffman_{};
    std::array<Component, 3> components_{};
    int componentCount_ = 0;
};

}  // namespace varnok
