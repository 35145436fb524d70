#pragma once

#include "record/RiffFile.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace varnok {

// One stream's header list ('strl'): offsets are of each chunk's data.
struct AviStreamHeaders {
    std::uint32_t type = 0;     // fccType: 'vids', 'auds', ...
    std::uint32_t handler = 0;  // fccHandler
    std::uint64_t strh = 0;
    std::uint64_t indx = 0;     // the OpenDML super index, 0 when absent
    std::uint32_t indxSize = 0;
    // The super index's own header was hit: `indx` and `indxSize` give the
    // room its data holds, found from that data.
    bool indxHeaderDamaged = false;
};

// Where the header list ('hdrl') keeps what a repair sets; 0 for what is absent.
struct AviHeaders {
    std::uint64_t avih = 0;
    std::uint64_t dmlh = 0;
    std::vector<AviStreamHeaders> streams;  // in stream number order

    // The number of the first video stream, if any.
    std::optional<std::size_t> videoStream() const;
};

// Reads the header list whose contents lie between `begin` and `end`.
AviHeaders readAviHeaders(const RiffFile& file, std::uint64_t begin, std::uint64_t end);

}  // namespace varnok
