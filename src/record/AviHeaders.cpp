#include "record/AviHeaders.h"

#include "record/AviRecords.h"

#include <algorithm>
#include <string>

namespace varnok {
namespace {

bool isStreamListChunk(const std::string& id)
{
    return id == "strh" || id == "strf" || id == "strd" || id == "strn" || id == "indx" || id == "vprp" ||
           id == "JUNK";
}

// A super index begins with 4 longs an entry, type 0 (an index of indexes)
// and the name of the frames it indexes ('00dc'): data that says so under
// another header is a super index whose header was hit.
bool looksLikeSuperIndex(const RiffFile& file, std::uint64_t data)
{
    const auto bytes = file.read(data, 12);
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    return bytes.size() == 12 && bytes[0] == 4 && bytes[1] == 0 && bytes[3] == 0 && digit(bytes[8]) &&
           digit(bytes[9]) && bytes[10] == 'd' && (bytes[11] == 'b' || bytes[11] == 'c');
}

// The room of a super index whose header was hit, size and all: up to the
// next chunk of its list, or the list's end.
std::uint32_t superIndexRoom(const RiffFile& file, std::uint64_t data, std::uint64_t listEnd)
{
    for (std::uint64_t at = data + 24; at + 8 <= listEnd; at += 2) {
        const auto chunk = chunkAt(file, at);
        if (chunk && isStreamListChunk(chunk->id) && after(*chunk) <= listEnd)
            return static_cast<std::uint32_t>(at - data);
    }
    return static_cast<std::uint32_t>(listEnd - data);
}

void readStreamList(const RiffFile& file, std::uint64_t begin, std::uint64_t end, AviStreamHeaders& stream)
{
    for (std::uint64_t at = begin; at + 8 <= end;) {
        const auto chunk = chunkAt(file, at);
        if (!chunk)
            return;
        if (chunk->id == "strh" && !stream.strh) {
            stream.strh = at + 8;
            stream.type = file.read32(at + 8);
            stream.handler = file.read32(at + 12);
        } else if (chunk->id == "indx" && !stream.indx) {
            stream.indx = at + 8;
            stream.indxSize = chunk->size;
        } else if (!isStreamListChunk(chunk->id) && !stream.indx && looksLikeSuperIndex(file, at + 8)) {
            stream.indx = at + 8;
            stream.indxSize = superIndexRoom(file, at + 8, end);
            stream.indxHeaderDamaged = true;
            return;  // its size is not to be walked by
        }
        at = after(*chunk);
    }
}

// Header lists nest two or three deep; deeper ones are not headers.
constexpr int kDeepestList = 8;

void readList(const RiffFile& file, std::uint64_t begin, std::uint64_t end, AviHeaders& headers, int depth = 0)
{
    if (depth > kDeepestList)
        return;
    for (std::uint64_t at = begin; at + 8 <= end;) {
        const auto chunk = chunkAt(file, at);
        if (!chunk)
            return;
        const std::uint64_t listEnd = std::min(after(*chunk), end);
        if (chunk->id == "LIST" && chunk->listType == "strl")
            readStreamList(file, at + 12, listEnd, headers.streams.emplace_back());
        else if (chunk->id == "LIST")
            readList(file, at + 12, listEnd, headers, depth + 1);
        else if (chunk->id == "avih" && !headers.avih)
            headers.avih = at + 8;
        else if (chunk->id == "dmlh" && !headers.dmlh)
            headers.dmlh = at + 8;
        at = after(*chunk);
    }
}

}  // namespace

std::optional<std::size_t> AviHeaders::videoStream() const
{
    const auto video = std::find_if(streams.begin(), streams.end(), [](const AviStreamHeaders& stream) {
        return stream.type == fourCC("vids") && stream.strh;
    });
    if (video == streams.end())
        return std::nullopt;
    return static_cast<std::size_t>(video - streams.begin());
}

AviHeaders readAviHeaders(const RiffFile& file, std::uint64_t begin, std::uint64_t end)
{
    AviHeaders headers;
    readList(file, begin, end, headers);
    return headers;
}

}  // namespace varnok
