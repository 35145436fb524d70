#pragma once

#include "image/FrameSize.h"
#include "image/JpegHeader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace varnok {

// Which of a Motion-JPEG camera's frames a Motion-JPEG recording writes as
// they came, neither decoded nor encoded again, and the packet it writes for
// each. One recording's, on its thread.
class JpegPassthrough {
public:
    // For a recording of pictures of `size` whose encoder, at the quality
    // chosen, keeps the luminance with quantisers summing to
    // `encoderQuantiserSum`.
    JpegPassthrough(FrameSize size, int encoderQuantiserSum) : size_(size), encoderQuantiserSum_(encoderQuantiserSum)
    {
    }

    // Makes `packet` the camera's picture as the recording keeps it: its
    // bytes unchanged up to its end marker, with the standard Huffman tables
    // put in before the scan when it has none (as many cameras send it), so
    // that any player decodes it. False when the frame must go through the
    // encoder instead: another size, coarser than the quality chosen or more
    // than twice as fine (the files would grow well past what it asks), a
    // kind of JPEG not every player reads, or damaged.
    bool packetOf(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& packet) const;

private:
    bool keptAsAsked(const JpegHeader& header) const;

    FrameSize size_;
    int encoderQuantiserSum_;
};

}  // namespace varnok
