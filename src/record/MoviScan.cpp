/*
 * Walks the chunks of a 'movi' list and collects those that hold stream data, getting past damaged
 * headers on the way. scan() reads a header, judges it by its name, size and extent, and either
 * keeps the chunk or has nextTrusted() search byte by byte for the next believable one. trusted()
 * also looks at the header that follows, so a chance match of four letters in picture data is
 * seldom enough. The scanner holds references to the file and the headers, so both must outlive
 * it.
 */
#include "record/MoviScan.h"

#include "record/AviRecords.h"
#include "record/KeyPictures.h"

#include <algorithm>
#include <string_view>

namespace varnok {
namespace {

// Larger than an uncompressed 8K picture; a header beyond it was damaged.
constexpr std::uint32_t kLargestChunk = 256u << 20;
constexpr std::size_t kScanBlock = 64 * 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLower(char c)
{
    return c >= 'a' && c <= 'z';
}

// The two letters a stream of this type gives its data chunks.
bool suitsStream(std::uint32_t type, std::string_view kind)
{
    if (type == fourCC("vids"))
        return kind == "db" || kind == "dc" || kind == "pc";
    if (type == fourCC("auds"))
        return kind == "wb";
    if (type == fourCC("txts"))
        return kind == "tx";
    // Streams of other types have no fixed letters, so two lower-case ones are accepted.
    return isLower(kind[0]) && isLower(kind[1]);
}

class MoviScanner {
public:
    MoviScanner(const RiffFile& file, std::uint64_t dataEnd, const AviHeaders& headers)
        : file_(file), dataEnd_(dataEnd), headers_(headers), video_(headers.videoStream())
    {
        if (video_)
            keyRule_ = keyRuleFor(headers.streams[*video_].handler);
    }

    MoviChunks scan(const Chunk& movi);
    bool trusted(std::uint64_t at) const;

private:
    // The stream of "NNxx", or of "ixNN" from "NN".
    std::optional<std::size_t> streamOf(std::string_view number) const
    {
        // "01wb" gives stream 1, which counts only if the headers list at least two streams.
        if (!isDigit(number[0]) || !isDigit(number[1]))
            return std::nullopt;
        const auto stream = static_cast<std::size_t>((number[0] - '0') * 10 + (number[1] - '0'));
        if (stream >= headers_.streams.size())
            return std::nullopt;
        return stream;
    }
    bool isData(std::string_view id) const
    {
        const auto stream = streamOf(id);
        return stream && suitsStream(headers_.streams[*stream].type, id.substr(2));
    }
    bool isIndex(std::string_view id) const { return id.starts_with("ix") && streamOf(id.substr(2)); }
    bool isVideoFrame(std::string_view id) const
    {
        // video_ is tested first because two empty optionals compare equal: without a video
        // stream, an id with no stream number would match. Palette chunks ("pc") are data but not
        // frames.
        return video_ && streamOf(id) == video_ && (id.ends_with("db") || id.ends_with("dc"));
    }
    bool isName(std::string_view id) const { return isData(id) || isIndex(id) || id == "JUNK"; }
    bool plausible(const Chunk& chunk) const { return chunk.size <= kLargestChunk && isName(chunk.id); }
    // The pad byte is left out, so an odd-sized last chunk that ends exactly at dataEnd_ still
    // counts as whole.
    bool whole(const Chunk& chunk) const { return chunk.at + 8 + chunk.size <= dataEnd_; }
    bool endsWell(const Chunk& chunk) const;
    // The first offset in [from, until) that holds a trusted chunk.
    std::optional<std::uint64_t> nextTrusted(std::uint64_t from, std::uint64_t until) const;
    void keep(const Chunk& chunk, MoviChunks& found) const;

    const RiffFile& file_;
    std::uint64_t dataEnd_;
    const AviHeaders& headers_;
    std::optional<std::size_t> video_;
    KeyRule keyRule_ = KeyRule::Every;
};

bool MoviScanner::endsWell(const Chunk& chunk) const
{
    const std::uint64_t next = after(chunk);
    // With no room left for another header, the chunk is the last one and nothing can speak
    // against it.
    if (next + 8 > dataEnd_)
        return true;
    const auto following = chunkAt(file_, next);
    return following && (following->id == "idx1" || following->listType == "rec " || plausible(*following));
}

bool MoviScanner::trusted(std::uint64_t at) const
{
    const auto chunk = chunkAt(file_, at);
    return chunk && plausible(*chunk) && whole(*chunk) && endsWell(*chunk);
}

std::optional<std::uint64_t> MoviScanner::nextTrusted(std::uint64_t from, std::uint64_t until) const
{
    until = std::min(until, dataEnd_);
    for (std::uint64_t block = from; block < until; block += kScanBlock) {
        // The three extra bytes let an id that straddles two blocks be seen: one starting at byte
        // 65535 of a block ends at byte 65538.
        const auto bytes = file_.read(block, kScanBlock + 3);
        for (std::size_t i = 0; i < kScanBlock && i + 4 <= bytes.size() && block + i < until; ++i) {
            const std::string_view id(reinterpret_cast<const char*>(bytes.data() + i), 4);
            // The name is checked first since it needs no further read; trusted() reads this
            // header and the following one.
            if (isName(id) && trusted(block + i))
                return block + i;
        }
    }
    return std::nullopt;
}

void MoviScanner::keep(const Chunk& chunk, MoviChunks& found) const
{
    found.end = after(chunk);
    // isIndex() has already made sure that there is a stream number, so this cannot match when
    // video_ is empty. A later index replaces an earlier one.
    if (isIndex(chunk.id) && streamOf(std::string_view(chunk.id).substr(2)) == video_)
        found.standardIndex = chunk;
    if (!isData(chunk.id))
        return;
    found.largest = std::max(found.largest, chunk.size);
    // Sound, text and palette chunks keep the key flag; only video frames are examined, by their
    // first 4096 bytes at most.
    std::uint32_t flags = kAviKeyFrame;
    if (isVideoFrame(chunk.id)) {
        ++found.videoFrames;
        const auto start = file_.read(chunk.at + 8, std::min<std::uint32_t>(chunk.size, 4096));
        flags = isKeyPicture(keyRule_, start) ? kAviKeyFrame : 0;
    }
    MoviEntry& entry = found.entries.emplace_back(MoviEntry{{}, flags, chunk.at, chunk.size});
    std::copy_n(chunk.id.begin(), entry.id.size(), entry.id.begin());
}

MoviChunks MoviScanner::scan(const Chunk& movi)
{
    MoviChunks found;
    // Just past 'LIST', the size and the list type; end stays here when no chunk is kept.
    found.end = movi.at + 12;
    for (std::uint64_t at = movi.at + 12; at + 8 <= dataEnd_;) {
        const auto chunk = chunkAt(file_, at);
        if (chunk->id == "idx1")
            break;
        // Only the list's 12-byte header is skipped, so the chunks inside it are walked like those
        // outside.
        if (chunk->listType == "rec ") {
            at += 12;
            continue;
        }
        std::optional<std::uint64_t> next;
        if (plausible(*chunk) && whole(*chunk)) {
            // A whole chunk inside the data this one claims: its size was hit.
            next = nextTrusted(chunk->at + 8, after(*chunk));
            if (!next) {
                keep(*chunk, found);
                // The chunk is kept even when what follows it is damaged; only the place to go on
                // from is then searched for.
                next = endsWell(*chunk) ? std::optional(after(*chunk)) : nextTrusted(after(*chunk), dataEnd_);
            }
        } else {
            // Starting one byte further on guarantees progress, since the header at this offset
            // has just been turned down.
            next = nextTrusted(at + 1, dataEnd_);
        }
        if (!next)
            break;
        at = *next;
    }
    return found;
}

}  // namespace

MoviChunks scanMovi(const RiffFile& file, const Chunk& movi, std::uint64_t dataEnd, const AviHeaders& headers)
{
    return MoviScanner(file, dataEnd, headers).scan(movi);
}

bool trustedChunkAt(const RiffFile& file, std::uint64_t at, std::uint64_t dataEnd, const AviHeaders& headers)
{
    return MoviScanner(file, dataEnd, headers).trusted(at);
}

}  // namespace varnok
