#pragma once

#include "record/MoviScan.h"

#include <cstdint>
#include <vector>

namespace varnok {

// The index chunks a repair writes, byte for byte.

// 'idx1': every entry, offsets from the 'movi' fourcc at `moviFourCC`.
std::vector<std::uint8_t> idx1Of(const std::vector<MoviEntry>& entries, std::uint64_t moviFourCC);

// A RIFF's standard index ('ixNN') of the video frames among `entries`,
// offsets to each frame's data from `riffAt`; the top bit of a size set for
// a frame that is no key.
std::vector<std::uint8_t> standardIndexOf(const std::vector<MoviEntry>& entries, const std::string& indexId,
                                          const std::string& frameId, std::uint64_t riffAt);

struct SuperIndexEntry {
    std::uint64_t offset;  // the standard index chunk
    std::uint32_t size;    // of that chunk, header included
    std::uint32_t frames;
};

// The data of a super index ('indx') up to its last entry in use.
std::vector<std::uint8_t> superIndexOf(const std::vector<SuperIndexEntry>& entries, const std::string& frameId);

}  // namespace varnok
