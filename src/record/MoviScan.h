#pragma once

#include "record/AviHeaders.h"
#include "record/RiffFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

constexpr std::uint32_t kAviKeyFrame = 0x10;  // AVIIF_KEYFRAME

// A data chunk found whole, as an index lists it.
struct MoviEntry {
    std::string id;
    std::uint32_t flags = 0;  // kAviKeyFrame or 0
    std::uint64_t at = 0;     // its header
    std::uint32_t size = 0;
};

struct MoviChunks {
    std::vector<MoviEntry> entries;
    std::uint32_t videoFrames = 0;
    // Past the last chunk kept, its pad byte counted even where the file
    // ends before it.
    std::uint64_t end = 0;
    std::optional<Chunk> standardIndex;  // the video stream's 'ix##'
};

// Walks the chunks of a 'movi' list up to `dataEnd` or its 'idx1'. A chunk
// whose header was damaged is stepped over: the walk goes on at the next
// offset that holds a whole chunk of a stream in `headers`, of a believable
// size, followed by another such header or by the end of the data. So damage
// costs the frame it hit, never those after it; the walk ends where nothing
// whole follows (the torn tail).
MoviChunks scanMovi(const RiffFile& file, const Chunk& movi, std::uint64_t dataEnd, const AviHeaders& headers);

}  // namespace varnok
