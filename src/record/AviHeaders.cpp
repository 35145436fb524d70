#include "record/AviHeaders.h"

#include "record/AviRecords.h"

#include <algorithm>

namespace varnok {
namespace {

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
