#include "record/AviIndexBytes.h"

#include <cstring>

namespace varnok {
namespace {

void putLe64(std::uint8_t* bytes, std::uint64_t value)
{
    putLe32(bytes, static_cast<std::uint32_t>(value));
    putLe32(bytes + 4, static_cast<std::uint32_t>(value >> 32));
}

}  // namespace

std::vector<std::uint8_t> idx1Of(const std::vector<MoviEntry>& entries, std::uint64_t moviFourCC)
{
    std::vector<std::uint8_t> bytes(8 + 16 * entries.size());
    std::memcpy(bytes.data(), "idx1", 4);
    putLe32(bytes.data() + 4, static_cast<std::uint32_t>(16 * entries.size()));
    std::uint8_t* at = bytes.data() + 8;
    for (const MoviEntry& e : entries) {
        std::memcpy(at, e.id.data(), 4);
        putLe32(at + 4, e.flags);
        putLe32(at + 8, static_cast<std::uint32_t>(e.at - moviFourCC));
        putLe32(at + 12, e.size);
        at += 16;
    }
    return bytes;
}

std::vector<std::uint8_t> standardIndexOf(const std::vector<MoviEntry>& entries, const std::string& indexId,
                                          const std::string& frameId, std::uint64_t riffAt)
{
    std::vector<std::uint8_t> bytes(8 + 24);
    std::memcpy(bytes.data(), indexId.data(), 4);
    bytes[8] = 2;   // longs per entry
    bytes[11] = 1;  // an index of chunks
    std::memcpy(bytes.data() + 16, frameId.data(), 4);
    putLe64(bytes.data() + 20, riffAt);
    std::uint32_t count = 0;
    for (const MoviEntry& e : entries) {
        if (e.name() != frameId)
            continue;
        std::uint8_t entry[8];
        putLe32(entry, static_cast<std::uint32_t>(e.at + 8 - riffAt));
        putLe32(entry + 4, e.size | (e.flags & kAviKeyFrame ? 0 : 0x80000000u));
        bytes.insert(bytes.end(), entry, entry + 8);
        ++count;
    }
    putLe32(bytes.data() + 4, static_cast<std::uint32_t>(bytes.size() - 8));
    putLe32(bytes.data() + 12, count);
    return bytes;
}

std::vector<std::uint8_t> superIndexOf(const std::vector<SuperIndexEntry>& entries, const std::string& frameId)
{
    std::vector<std::uint8_t> bytes(24 + 16 * entries.size(), 0);
    bytes[0] = 4;  // longs per entry; sub type and type 0: an index of indexes
    putLe32(bytes.data() + 4, static_cast<std::uint32_t>(entries.size()));
    std::memcpy(bytes.data() + 8, frameId.data(), 4);
    std::uint8_t* at = bytes.data() + 24;
    for (const SuperIndexEntry& e : entries) {
        putLe64(at, e.offset);
        putLe32(at + 8, e.size);
        putLe32(at + 12, e.frames);
        at += 16;
    }
    return bytes;
}

}  // namespace varnok
