#pragma once

#include "record/AviHeaders.h"
#include "record/RiffFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

constexpr std::uint32_t kAviKeyFrame = 0x10;  // AVIIF_KEYFRAME

// A data chunk found whole, as an index lists it. Small: a file of tiny
// chunks holds millions.
struct MoviEntry {
    std::array<char, 4> id{};
    std::uint32_t flags = 0;  // kAviKeyFrame or 0
    std::uint64_t at = 0;     // its header
    std::uint32_t size = 0;
    std::string_view name() const { return {id.data(), id.size()}; }
};

struct MoviChunks {
    std::vector<MoviEntry> entries;
    std::uint32_t videoFrames = 0;
    std::uint32_t largest = 0;  // the size of the largest data chunk
    // Past the last chunk kept, its pad byte counted even where the file
    // ends before it.
    std::uint64_t end = 0;
    std::optional<Chunk> standardIndex;  // the video stream's 'ix##'
};

// Walks the chunks of a 'movi' list up to `dataEnd` or its 'idx1'. A chunk
// is trusted when it is whole, belongs to a stream in `headers`, has a
// believable size and is followed by another such header or by the end of
// the data. A damaged header is stepped over to the next trusted chunk, and
// a chunk whose data holds a trusted chunk has a damaged size and is left
// out: damage costs the frame it hit, never those after it. The walk ends
// where nothing trusted follows (the torn tail). It reads every byte.
MoviChunks scanMovi(const RiffFile& file, const Chunk& movi, std::uint64_t dataEnd, const AviHeaders& headers);

// Whether a chunk scanMovi() would trust begins at `at`: how the frames of a
// 'movi' list whose own header was damaged are still found, as a reader
// that cannot trust the headers finds them.
bool trustedChunkAt(const RiffFile& file, std::uint64_t at, std::uint64_t dataEnd, const AviHeaders& headers);

}  // namespace varnok
