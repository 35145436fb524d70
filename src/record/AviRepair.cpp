#include "record/AviRepair.h"

#include "record/AviHeaders.h"
#include "record/AviIndexBytes.h"
#include "record/EventFileName.h"
#include "record/FileLock.h"
#include "record/MoviScan.h"
#include "record/RiffFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <variant>

namespace varnok {
namespace {

constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::size_t kReadBlock = 64 * 1024;
constexpr const char* kUnrecognised = "most of its frames are not recognised";

// A 'movi' list, and whether its header was hit and is to be written again.
struct MoviList {
    Chunk list;
    bool damaged = false;
};

// Where the first RIFF keeps its headers, its frames and its index.
struct Layout {
    AviHeaders headers;
    std::optional<MoviList> movi;
    bool hasIndex = false;
    std::vector<Chunk> moreRiffs;  // the 'AVIX' RIFFs of a file past 1 GiB
};

std::uint64_t riffEnd(const RiffFile& file, const Chunk& riff)
{
    return unknownSize(riff.size) ? file.size() : std::min(after(riff), file.size());
}

std::vector<Chunk> moreRiffsAfter(const RiffFile& file, const Chunk& first)
{
    std::vector<Chunk> riffs;
    for (std::uint64_t at = unknownSize(first.size) ? file.size() : after(first); at + 12 <= file.size();) {
        const auto next = chunkAt(file, at);
        if (!next || next->id != "RIFF" || next->listType != "AVIX")
            break;
        riffs.push_back(*next);
        if (unknownSize(next->size))
            break;
        at = after(*next);
    }
    return riffs;
}

bool isTopLevelChunk(const Chunk& chunk)
{
    return chunk.id == "JUNK" || chunk.id == "idx1" ||
           (chunk.id == "LIST" && (chunk.listType == "hdrl" || chunk.listType == "INFO" || chunk.listType == "movi"));
}

// The 'movi' list whose header stands at `at`. One whose header was hit is
// known by the frames that follow where it stood.
std::optional<MoviList> moviListAt(const RiffFile& file, std::uint64_t at, std::uint64_t end, const AviHeaders& headers)
{
    const auto chunk = chunkAt(file, at);
    if (chunk && chunk->id == "LIST" && chunk->listType == "movi")
        return MoviList{*chunk, false};
    if (trustedChunkAt(file, at + 12, end, headers))
        return MoviList{Chunk{"LIST", 0, at, "movi"}, true};
    return std::nullopt;
}

std::vector<std::uint8_t> moviHeader(std::uint32_t size)
{
    std::vector<std::uint8_t> bytes{'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
    putLe32(bytes.data() + 4, size);
    return bytes;
}

Layout readLayout(const RiffFile& file, const Chunk& riff)
{
    Layout layout;
    const std::uint64_t end = riffEnd(file, riff);
    std::optional<std::uint64_t> unknown;  // the first chunk not told apart: a hit 'movi' header?
    for (std::uint64_t at = 12; at + 8 <= end;) {
        const auto chunk = chunkAt(file, at);
        if (chunk->id == "LIST" && chunk->listType == "hdrl")
            layout.headers = readAviHeaders(file, at + 12, std::min(after(*chunk), end));
        else if (chunk->id == "LIST" && chunk->listType == "movi") {
            layout.movi = MoviList{*chunk, false};
            if (unknownSize(chunk->size))
                break;  // the frames run to the end of the file
        } else if (chunk->id == "idx1")
            layout.hasIndex = true;
        else if (!unknown && !isTopLevelChunk(*chunk))
            unknown = at;
        at = after(*chunk);
    }
    if (!layout.movi && unknown)
        layout.movi = moviListAt(file, *unknown, end, layout.headers);
    layout.moreRiffs = moreRiffsAfter(file, riff);
    return layout;
}

// The stream lists found are the ones the main header counts, each with its
// header: a hit list size would hide a stream, whose chunks would then all
// look like damage.
bool headersAgree(const RiffFile& file, const AviHeaders& headers)
{
    return file.read32(headers.avih + 24) == headers.streams.size() &&
           std::all_of(headers.streams.begin(), headers.streams.end(),
                       [](const AviStreamHeaders& stream) { return stream.strh != 0; });
}

bool isComplete(const RiffFile& file, const Chunk& riff, const Layout& layout, const AviStreamHeaders& video)
{
    if (layout.movi->damaged || video.indxHeaderDamaged)
        return false;
    if (layout.moreRiffs.empty())
        return !unknownSize(riff.size) && riff.size + 8 == file.size() && layout.hasIndex;
    const Chunk& last = layout.moreRiffs.back();
    return !unknownSize(last.size) && after(last) == file.size() && video.indx &&
           file.read32(video.indx + 4) == layout.moreRiffs.size() + 1;
}

struct Plan {
    FileEdits edits;
    std::uint32_t frames = 0;
};
// A plan, or why there is none.
using Planned = std::variant<Plan, std::string>;

std::string streamNumber(std::size_t stream)
{
    return {static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10)};
}

// The name the video stream's frames go by, as its first frame has it.
std::string frameIdOf(const MoviChunks& chunks, std::size_t video)
{
    const std::string number = streamNumber(video);
    for (const MoviEntry& e : chunks.entries)
        if (e.name().starts_with(number) && (e.name().ends_with("db") || e.name().ends_with("dc")))
            return std::string(e.name());
    return number + "dc";
}

void setFrameCounts(FileEdits& edits, const AviHeaders& headers, std::uint32_t firstRiff, std::uint32_t total)
{
    edits.write32(headers.avih + 16, firstRiff);
    edits.write32(headers.streams[*headers.videoStream()].strh + 32, total);
    if (headers.dmlh)
        edits.write32(headers.dmlh, total);
}

// Whether more than `limit` bytes from `from` to the end are not zero.
bool holdsMoreThan(const RiffFile& file, std::uint64_t from, std::uint64_t limit)
{
    std::uint64_t data = 0;
    for (std::uint64_t at = from; at < file.size() && data <= limit; at += kReadBlock) {
        const auto bytes = file.read(at, kReadBlock);
        data += static_cast<std::uint64_t>(std::count_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b; }));
    }
    return data > limit;
}

// Where the index goes behind the chunks kept: at an even offset, with a
// pad byte before it where they end at an odd one. None when the tail it
// cuts off holds more than a torn frame could (zeros a power loss left
// aside): chunks not told apart from damage mean headers this repair
// misreads.
std::optional<std::uint64_t> placeIndex(const RiffFile& file, const MoviChunks& chunks, FileEdits& edits)
{
    const std::uint64_t at = chunks.end + (chunks.end & 1);
    if (holdsMoreThan(file, at, 2ull * chunks.largest + kReadBlock))
        return std::nullopt;
    if (chunks.end & 1)
        edits.write(chunks.end, {0});
    return at;
}

// A super index whose own header was hit gets it back, sized to its room.
void restoreSuperIndexHeader(FileEdits& edits, const AviStreamHeaders& video)
{
    if (!video.indxHeaderDamaged)
        return;
    std::vector<std::uint8_t> header{'i', 'n', 'd', 'x', 0, 0, 0, 0};
    putLe32(header.data() + 4, video.indxSize);
    edits.write(video.indx - 8, std::move(header));
}

// One RIFF: 'idx1' behind the last whole chunk, the sizes and the counts.
Planned planOneRiff(const RiffFile& file, const Layout& layout)
{
    const Chunk& movi = layout.movi->list;
    const MoviChunks chunks = scanMovi(file, movi, file.size(), layout.headers);
    Plan plan;
    const auto indexAt = placeIndex(file, chunks, plan.edits);
    if (!indexAt)
        return std::string(kUnrecognised);
    const auto idx1 = idx1Of(chunks.entries, movi.at + 8);
    const std::uint64_t length = *indexAt + idx1.size();
    plan.frames = chunks.videoFrames;
    plan.edits.write(*indexAt, idx1);
    plan.edits.cutAt(length);
    plan.edits.write(movi.at, moviHeader(static_cast<std::uint32_t>(*indexAt - (movi.at + 8))));
    plan.edits.write32(4, static_cast<std::uint32_t>(length - 8));
    plan.edits.write32(layout.headers.avih + 12, file.read32(layout.headers.avih + 12) | kHasIndex);
    setFrameCounts(plan.edits, layout.headers, chunks.videoFrames, chunks.videoFrames);
    restoreSuperIndexHeader(plan.edits, layout.headers.streams[*layout.headers.videoStream()]);
    return plan;
}

// The last RIFF of a file past its first: cut after its last whole chunk,
// its standard index written there.
std::optional<SuperIndexEntry> planLastRiff(const RiffFile& file, const Chunk& riff, const Chunk& movi,
                                            const AviHeaders& headers, FileEdits& edits)
{
    const std::size_t video = *headers.videoStream();
    const MoviChunks chunks = scanMovi(file, movi, file.size(), headers);
    const auto indexAt = placeIndex(file, chunks, edits);
    if (!indexAt)
        return std::nullopt;
    const auto index = standardIndexOf(chunks.entries, "ix" + streamNumber(video), frameIdOf(chunks, video), riff.at);
    const std::uint64_t length = *indexAt + index.size();
    edits.write(*indexAt, index);
    edits.cutAt(length);
    edits.write(movi.at, moviHeader(static_cast<std::uint32_t>(length - (movi.at + 8))));
    edits.write32(riff.at + 4, static_cast<std::uint32_t>(length - riff.at - 8));
    return SuperIndexEntry{*indexAt, static_cast<std::uint32_t>(index.size()), chunks.videoFrames};
}

// The chunks of a RIFF before the last, which kept its index; a hit 'movi'
// header is written again around them.
MoviChunks scanEarlierRiff(const RiffFile& file, const Chunk& riff, const MoviList& movi, const AviHeaders& headers,
                           FileEdits& edits)
{
    const std::uint64_t end = riffEnd(file, riff);
    const Chunk& list = movi.list;
    const MoviChunks chunks = scanMovi(file, list, movi.damaged ? end : std::min(after(list), end), headers);
    if (movi.damaged)
        edits.write(list.at, moviHeader(static_cast<std::uint32_t>(chunks.end - (list.at + 8))));
    return chunks;
}

// A file past its first RIFF: the earlier RIFFs kept their standard indexes,
// the last one gets its own, and the super index in the header lists them.
Planned planOpenDml(const RiffFile& file, const Chunk& first, const Layout& layout)
{
    const std::string cannot = "its RIFFs past the first cannot be indexed";
    const std::size_t video = *layout.headers.videoStream();
    const AviStreamHeaders& stream = layout.headers.streams[video];
    std::vector<Chunk> riffs{first};
    riffs.insert(riffs.end(), layout.moreRiffs.begin(), layout.moreRiffs.end());
    if (!stream.indx || stream.indxSize < 24 + 16 * riffs.size())
        return cannot;
    Plan plan;
    std::vector<SuperIndexEntry> entries;
    std::string frameId = streamNumber(video) + "dc";
    for (const Chunk& riff : riffs) {
        const auto movi = &riff == &riffs.front() ? layout.movi
                                                  : moviListAt(file, riff.at + 12, riffEnd(file, riff), layout.headers);
        if (!movi)
            return cannot;
        if (&riff == &riffs.back()) {
            const auto last = planLastRiff(file, riff, movi->list, layout.headers, plan.edits);
            if (!last)
                return std::string(kUnrecognised);
            entries.push_back(*last);
            break;
        }
        const MoviChunks chunks = scanEarlierRiff(file, riff, *movi, layout.headers, plan.edits);
        if (!chunks.standardIndex)
            return cannot;  // an earlier RIFF without its index: not ours to guess
        const Chunk& index = *chunks.standardIndex;
        entries.push_back({index.at, 8 + index.size, file.read32(index.at + 12)});
        frameId = frameIdOf(chunks, video);
    }
    std::uint32_t total = 0;
    for (const SuperIndexEntry& e : entries)
        total += e.frames;
    plan.frames = total;
    plan.edits.write(stream.indx, superIndexOf(entries, frameId));
    restoreSuperIndexHeader(plan.edits, stream);
    setFrameCounts(plan.edits, layout.headers, entries.front().frames, total);
    return plan;
}

AviRepair unreadable(std::string problem)
{
    return {AviRepair::Outcome::Unreadable, 0, std::move(problem)};
}

AviRepair carryOut(const RiffFile& file, const Planned& planned)
{
    if (const auto* problem = std::get_if<std::string>(&planned))
        return unreadable(*problem);
    const Plan& plan = std::get<Plan>(planned);
    if (plan.frames == 0)
        return {AviRepair::Outcome::NoWholeFrame, 0, {}};
    if (!plan.edits.wouldChange(file))
        return {AviRepair::Outcome::Complete, plan.frames, {}};
    if (!plan.edits.applyTo(file))
        return unreadable(std::string("cannot write: ") + std::strerror(errno));
    return {AviRepair::Outcome::Repaired, plan.frames, {}};
}

}  // namespace

AviRepair repairAvi(const std::string& path)
{
    const RiffFile file(path);
    if (!file.open())
        return unreadable(std::strerror(errno));
    const auto riff = chunkAt(file, 0);
    if (!riff || riff->id != "RIFF" || riff->listType != "AVI ")
        return {AviRepair::Outcome::NotAvi, 0, "not an AVI file"};
    const Layout layout = readLayout(file, *riff);
    const auto video = layout.headers.videoStream();
    if (!layout.movi || !layout.headers.avih || !video)
        return unreadable("no frames or no headers");
    const AviStreamHeaders& stream = layout.headers.streams[*video];
    if (isComplete(file, *riff, layout, stream))
        return {AviRepair::Outcome::Complete,
                file.read32(layout.moreRiffs.empty() ? layout.headers.avih + 16 : stream.strh + 32), {}};
    if (!headersAgree(file, layout.headers))
        return unreadable("its headers are damaged");
    return carryOut(file, layout.moreRiffs.empty() ? planOneRiff(file, layout) : planOpenDml(file, *riff, layout));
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
            repaired.push_back({name, result.frames, false});
        else if (result.outcome == AviRepair::Outcome::NoWholeFrame && std::filesystem::remove(entry.path(), error))
            repaired.push_back({name, 0, true});
    }
    return repaired;
}

bool isRecordingName(const std::string& fileName)
{
    return fileName.ends_with(".avi") && eventFileKey(fileName);
}

}  // namespace varnok
