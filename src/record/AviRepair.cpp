#include "record/AviRepair.h"

#include "record/FileLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

namespace varnok {
namespace {

constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX

std::uint32_t le32(const std::uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void putLe32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool unknownSize(std::uint32_t size)
{
    return size == 0 || size == 0xFFFFFFFF;
}

// The open file, read and patched in place.
class AviFile {
public:
    explicit AviFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
    {
        struct stat info{};
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0)
            size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~AviFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    AviFile(const AviFile&) = delete;
    AviFile& operator=(const AviFile&) = delete;

    bool open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Up to `count` bytes from `offset`; fewer at the end of the file.
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t count) const
    {
        std::vector<std::uint8_t> bytes(count);
        const ssize_t got = ::pread(fd_, bytes.data(), count, static_cast<off_t>(offset));
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        return bytes;
    }
    // The number at `offset`; 0 past the end of the file.
    std::uint32_t read32(std::uint64_t offset) const
    {
        const auto bytes = read(offset, 4);
        return bytes.size() == 4 ? le32(bytes.data()) : 0;
    }
    bool write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) const
    {
        return ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
               static_cast<ssize_t>(bytes.size());
    }
    bool patch32(std::uint64_t offset, std::uint32_t value) const
    {
        std::vector<std::uint8_t> bytes(4);
        putLe32(bytes.data(), value);
        return write(offset, bytes);
    }
    bool truncate(std::uint64_t length) const { return ::ftruncate(fd_, static_cast<off_t>(length)) == 0; }
    bool sync() const { return ::fsync(fd_) == 0; }

private:
    int fd_;
    std::uint64_t size_ = 0;
};

struct Chunk {
    std::string id;
    std::uint32_t size = 0;
    std::uint64_t at = 0;  // the chunk header
    std::string listType;  // for 'LIST' and 'RIFF'
};

std::optional<Chunk> chunkAt(const AviFile& file, std::uint64_t at)
{
    const auto head = file.read(at, 12);
    if (head.size() < 8)
        return std::nullopt;
    Chunk chunk{std::string(head.begin(), head.begin() + 4), le32(head.data() + 4), at, {}};
    if ((chunk.id == "LIST" || chunk.id == "RIFF") && head.size() == 12)
        chunk.listType.assign(head.begin() + 8, head.end());
    return chunk;
}

std::uint64_t after(const Chunk& chunk)
{
    return chunk.at + 8 + chunk.size + (chunk.size & 1);
}

// Where the headers keep what the repair sets.
struct Headers {
    std::uint64_t avih = 0;  // data of each, 0 when absent
    std::uint64_t strh = 0;
    std::uint64_t dmlh = 0;
    std::uint64_t indx = 0;  // the super index of the video stream
    std::uint32_t indxSize = 0;
    std::uint32_t handler = 0;  // the video stream's fccHandler
};

void readHeaderList(const AviFile& file, std::uint64_t begin, std::uint64_t end, Headers& headers)
{
    for (std::uint64_t at = begin; at + 8 <= end;) {
        const auto chunk = chunkAt(file, at);
        if (!chunk)
            return;
        if (chunk->id == "LIST")
            readHeaderList(file, at + 12, std::min(after(*chunk), end), headers);
        else if (chunk->id == "avih" && !headers.avih)
            headers.avih = at + 8;
        else if (chunk->id == "strh" && !headers.strh) {
            headers.strh = at + 8;
            const auto type = file.read(at + 8, 8);
            if (type.size() == 8)
                headers.handler = le32(type.data() + 4);
        } else if (chunk->id == "dmlh" && !headers.dmlh)
            headers.dmlh = at + 8;
        else if (chunk->id == "indx" && !headers.indx) {
            headers.indx = at + 8;
            headers.indxSize = chunk->size;
        }
        at = after(*chunk);
    }
}

bool isDataChunk(const std::string& id)
{
    return std::isdigit(static_cast<unsigned char>(id[0])) && std::isdigit(static_cast<unsigned char>(id[1])) &&
           std::isalpha(static_cast<unsigned char>(id[2])) && std::isalpha(static_cast<unsigned char>(id[3]));
}

bool isKnownChunk(const std::string& id)
{
    return isDataChunk(id) || id == "JUNK" || id == "LIST" || (id[0] == 'i' && id[1] == 'x');
}

std::string upperFourCC(std::uint32_t code)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += static_cast<char>(std::toupper(static_cast<int>((code >> (8 * i)) & 0xFF)));
    return text;
}

enum class KeyRule { Every, Mpeg4, H264 };

KeyRule keyRuleFor(std::uint32_t handler)
{
    const std::string name = upperFourCC(handler);
    for (const char* mpeg4 : {"FMP4", "XVID", "DIVX", "DX50", "MP4V"})
        if (name == mpeg4)
            return KeyRule::Mpeg4;
    for (const char* h264 : {"H264", "X264", "AVC1"})
        if (name == h264)
            return KeyRule::H264;
    return KeyRule::Every;  // uncompressed and Motion-JPEG: every frame stands alone
}

// Whether a compressed picture can be decoded alone, from its first bytes.
bool isKeyPicture(KeyRule rule, const std::vector<std::uint8_t>& start)
{
    for (std::size_t i = 0; i + 4 < start.size(); ++i) {
        if (start[i] != 0 || start[i + 1] != 0 || start[i + 2] != 1)
            continue;
        const std::uint8_t code = start[i + 3];
        if (rule == KeyRule::Mpeg4 && code == 0xB6)
            return (start[i + 4] >> 6) == 0;  // vop_coding_type I
        if (rule == KeyRule::H264 && ((code & 0x1F) == 5 || (code & 0x1F) == 7))
            return true;  // an IDR picture, or the parameter sets that lead one
    }
    return false;
}

struct IndexEntry {
    std::string id;
    std::uint32_t flags;
    std::uint32_t offset;  // from the 'movi' fourcc
    std::uint32_t size;
};

std::vector<std::uint8_t> idx1Of(const std::vector<IndexEntry>& entries)
{
    std::vector<std::uint8_t> bytes(8 + 16 * entries.size());
    std::memcpy(bytes.data(), "idx1", 4);
    putLe32(bytes.data() + 4, static_cast<std::uint32_t>(16 * entries.size()));
    std::uint8_t* at = bytes.data() + 8;
    for (const IndexEntry& e : entries) {
        std::memcpy(at, e.id.data(), 4);
        putLe32(at + 4, e.flags);
        putLe32(at + 8, e.offset);
        putLe32(at + 12, e.size);
        at += 16;
    }
    return bytes;
}

AviRepair unreadable(std::string problem)
{
    return {AviRepair::Outcome::Unreadable, 0, std::move(problem)};
}

// Where the first RIFF keeps its headers, its frames and its index.
struct Layout {
    Headers headers;
    std::optional<Chunk> movi;
    bool hasIndex = false;
    std::vector<Chunk> moreRiffs;  // the 'AVIX' RIFFs of a file past 1 GiB
};

Layout readLayout(const AviFile& file, const Chunk& riff)
{
    Layout layout;
    const std::uint64_t riffEnd = unknownSize(riff.size) ? file.size() : std::min(after(riff), file.size());
    for (std::uint64_t at = 12; at + 8 <= riffEnd;) {
        const auto chunk = chunkAt(file, at);
        if (!chunk)
            break;
        if (chunk->id == "LIST" && chunk->listType == "hdrl")
            readHeaderList(file, at + 12, std::min(after(*chunk), riffEnd), layout.headers);
        else if (chunk->id == "LIST" && chunk->listType == "movi") {
            layout.movi = chunk;
            if (unknownSize(chunk->size))
                break;  // the frames run to the end of the file
        } else if (chunk->id == "idx1")
            layout.hasIndex = true;
        at = after(*chunk);
    }
    for (std::uint64_t at = unknownSize(riff.size) ? file.size() : after(riff); at + 12 <= file.size();) {
        const auto next = chunkAt(file, at);
        if (!next || next->id != "RIFF" || next->listType != "AVIX")
            break;
        layout.moreRiffs.push_back(*next);
        if (unknownSize(next->size))
            break;
        at = after(*next);
    }
    return layout;
}

// The chunks of 'movi' as far as they are whole.
struct Frames {
    std::vector<IndexEntry> entries;
    std::uint32_t video = 0;
    std::uint64_t end = 0;  // past the last whole chunk
    std::optional<Chunk> standardIndex;  // the 'ix00' of a finished RIFF
};

Frames walkFrames(const AviFile& file, const Chunk& movi, KeyRule keyRule)
{
    Frames frames;
    frames.end = movi.at + 12;
    while (true) {
        const auto chunk = chunkAt(file, frames.end);
        if (!chunk || !isKnownChunk(chunk->id) || chunk->at + 8 + chunk->size > file.size() || chunk->id == "idx1")
            break;
        if (chunk->id.starts_with("ix"))
            frames.standardIndex = chunk;
        if (isDataChunk(chunk->id)) {
            bool key = true;
            if (chunk->id.ends_with("dc") && keyRule != KeyRule::Every)
                key = isKeyPicture(keyRule, file.read(chunk->at + 8, std::min<std::uint32_t>(chunk->size, 4096)));
            frames.entries.push_back(
                {chunk->id, key ? kKeyFrame : 0, static_cast<std::uint32_t>(chunk->at - (movi.at + 8)), chunk->size});
            if (chunk->id.starts_with("00"))
                ++frames.video;
        }
        frames.end = after(*chunk);
    }
    frames.end = std::min(frames.end, file.size());
    return frames;
}

// Writes 'idx1' behind the last whole chunk and the sizes and counts that
// go with it.
bool finish(const AviFile& file, const Layout& layout, const Frames& frames)
{
    const Headers& headers = layout.headers;
    const auto idx1 = idx1Of(frames.entries);
    const std::uint64_t newSize = frames.end + idx1.size();
    const std::uint32_t avihFlags = file.read32(headers.avih + 12);
    return file.write(frames.end, idx1) && file.truncate(newSize) &&
           file.patch32(layout.movi->at + 4, static_cast<std::uint32_t>(frames.end - (layout.movi->at + 8))) &&
           file.patch32(4, static_cast<std::uint32_t>(newSize - 8)) &&
           file.patch32(headers.avih + 12, avihFlags | kHasIndex) && file.patch32(headers.avih + 16, frames.video) &&
           file.patch32(headers.strh + 32, frames.video) &&
           (!headers.dmlh || file.patch32(headers.dmlh, frames.video)) && file.sync();
}

// The standard index of one RIFF's frames: offsets from the RIFF's start
// to each frame's data, the top bit of a size set for a frame that is no key.
std::vector<std::uint8_t> standardIndexOf(const Frames& frames, const Chunk& riff, const Chunk& movi)
{
    std::vector<std::uint8_t> bytes(8 + 24 + 8 * frames.entries.size(), 0);
    std::memcpy(bytes.data(), "ix00", 4);
    putLe32(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 8));
    bytes[8] = 2;   // longs per entry
    bytes[11] = 1;  // an index of chunks
    putLe32(bytes.data() + 12, static_cast<std::uint32_t>(frames.entries.size()));
    std::memcpy(bytes.data() + 16, frames.entries.empty() ? "00db" : frames.entries.front().id.data(), 4);
    putLe32(bytes.data() + 20, static_cast<std::uint32_t>(riff.at));
    putLe32(bytes.data() + 24, static_cast<std::uint32_t>(riff.at >> 32));
    std::uint8_t* at = bytes.data() + 32;
    for (const IndexEntry& e : frames.entries) {
        putLe32(at, static_cast<std::uint32_t>(movi.at + 8 + e.offset + 8 - riff.at));
        putLe32(at + 4, e.size | (e.flags & kKeyFrame ? 0 : 0x80000000u));
        at += 8;
    }
    return bytes;
}

struct SuperEntry {
    std::uint64_t offset;
    std::uint32_t size;
    std::uint32_t frames;
};

// Cuts the last RIFF after its last whole frame and writes its standard
// index there.
std::optional<SuperEntry> finishLastRiff(const AviFile& file, const Chunk& riff, const Chunk& movi, KeyRule keyRule)
{
    const Frames frames = walkFrames(file, movi, keyRule);
    const auto index = standardIndexOf(frames, riff, movi);
    const std::uint64_t end = frames.end + index.size();
    if (!file.write(frames.end, index) || !file.truncate(end) ||
        !file.patch32(movi.at + 4, static_cast<std::uint32_t>(end - (movi.at + 8))) ||
        !file.patch32(riff.at + 4, static_cast<std::uint32_t>(end - riff.at - 8)))
        return std::nullopt;
    return SuperEntry{frames.end, static_cast<std::uint32_t>(index.size()), frames.video};
}

// A file past its first RIFF: the earlier RIFFs kept their standard indexes,
// the last one gets its own, and the super index in the header lists them.
std::optional<std::uint32_t> finishOpenDml(const AviFile& file, const Chunk& first, const Layout& layout)
{
    const Headers& headers = layout.headers;
    const KeyRule keyRule = keyRuleFor(headers.handler);
    std::vector<SuperEntry> entries;
    std::vector<Chunk> riffs{first};
    riffs.insert(riffs.end(), layout.moreRiffs.begin(), layout.moreRiffs.end());
    for (const Chunk& riff : riffs) {
        const auto movi = &riff == &riffs.front() ? layout.movi : chunkAt(file, riff.at + 12);
        if (!movi || movi->listType != "movi")
            return std::nullopt;
        const Frames frames = walkFrames(file, *movi, keyRule);
        if (&riff != &riffs.back() && !frames.standardIndex)
            return std::nullopt;  // an earlier RIFF without its index: not ours to guess
        if (frames.standardIndex && !unknownSize(riff.size))
            entries.push_back({frames.standardIndex->at, 8 + frames.standardIndex->size,
                               file.read32(frames.standardIndex->at + 12)});
        else if (const auto last = finishLastRiff(file, riff, *movi, keyRule))
            entries.push_back(*last);
        else
            return std::nullopt;
    }
    if (!headers.indx || (headers.indxSize - 24) / 16 < entries.size())
        return std::nullopt;
    std::uint32_t total = 0;
    bool done = file.patch32(headers.indx + 4, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint64_t at = headers.indx + 24 + 16 * i;
        done = done && file.patch32(at, static_cast<std::uint32_t>(entries[i].offset)) &&
               file.patch32(at + 4, static_cast<std::uint32_t>(entries[i].offset >> 32)) &&
               file.patch32(at + 8, entries[i].size) && file.patch32(at + 12, entries[i].frames);
        total += entries[i].frames;
    }
    done = done && file.patch32(headers.avih + 16, entries.front().frames) && file.patch32(headers.strh + 32, total) &&
           (!headers.dmlh || file.patch32(headers.dmlh, total)) && file.sync();
    if (!done)
        return std::nullopt;
    return total;
}

}  // namespace

AviRepair repairAvi(const std::string& path)
{
    const AviFile file(path);
    if (!file.open())
        return unreadable(std::strerror(errno));
    const auto riff = chunkAt(file, 0);
    if (!riff || riff->id != "RIFF" || riff->listType != "AVI ")
        return {AviRepair::Outcome::NotAvi, 0, "not an AVI file"};
    const Layout layout = readLayout(file, *riff);
    if (!layout.movi || !layout.headers.avih || !layout.headers.strh)
        return unreadable("no frames or no headers");
    if (!layout.moreRiffs.empty()) {
        const Chunk& last = layout.moreRiffs.back();
        if (!unknownSize(last.size) && after(last) == file.size() && file.read32(layout.headers.indx + 4) == layout.moreRiffs.size() + 1)
            return {AviRepair::Outcome::Complete, file.read32(layout.headers.strh + 32), {}};
        if (const auto total = finishOpenDml(file, *riff, layout))
            return {AviRepair::Outcome::Repaired, *total, {}};
        return unreadable("its RIFFs past the first cannot be indexed");
    }
    if (!unknownSize(riff->size) && riff->size + 8 == file.size() && layout.hasIndex)
        return {AviRepair::Outcome::Complete, file.read32(layout.headers.avih + 16), {}};

    const Frames frames = walkFrames(file, *layout.movi, keyRuleFor(layout.headers.handler));
    if (!finish(file, layout, frames))
        return unreadable(std::string("cannot write: ") + std::strerror(errno));
    return {AviRepair::Outcome::Repaired, frames.video, {}};
}

std::vector<RepairedFile> repairUnfinishedRecordings(const std::string& folder)
{
    std::vector<RepairedFile> repaired;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(error) || !isRecordingName(name))
            continue;
        const FileLock lock(entry.path().string());
        if (!lock.held())
            continue;  // being written right now
        const AviRepair result = repairAvi(entry.path().string());
        if (result.outcome == AviRepair::Outcome::Repaired)
            repaired.push_back({name, result.frames});
    }
    return repaired;
}

bool isRecordingName(const std::string& fileName)
{
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}\(\d{2}-\d{2}-\d{2}\)(-\d+)?\.avi)");
    return std::regex_match(fileName, pattern);
}

}  // namespace varnok
