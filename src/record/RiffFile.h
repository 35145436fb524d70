#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

std::uint32_t le32(const std::uint8_t* bytes);
void putLe32(std::uint8_t* bytes, std::uint32_t value);

// A RIFF file open for reading and patching in place. Reads past the end give
// fewer bytes, never an error.
class RiffFile {
public:
    explicit RiffFile(const std::string& path);
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    bool open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t count) const;
    // The number at `offset`; 0 past the end of the file.
    std::uint32_t read32(std::uint64_t offset) const;
    // False with errno set, ENOSPC for a write the disk cut short.
    bool write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) const;
    bool truncate(std::uint64_t length) const;
    bool sync() const;

private:
    std::vector<std::uint8_t> readFromDisk(std::uint64_t offset, std::size_t count) const;

    // Reads go through one block kept from the last read: a walk over many
    // small chunks costs a system call per block, not per header.
    static constexpr std::size_t kCacheBytes = 256 * 1024;
    int fd_;
    std::uint64_t size_ = 0;
    mutable std::vector<std::uint8_t> cache_;
    mutable std::uint64_t cacheAt_ = 0;
};

struct Chunk {
    std::string id;
    std::uint32_t size = 0;
    std::uint64_t at = 0;  // the chunk header
    std::string listType;  // for 'LIST' and 'RIFF'
};

// The chunk whose header is at `at`, whole or not; none when not even its
// header is in the file.
std::optional<Chunk> chunkAt(const RiffFile& file, std::uint64_t at);
// Where the next chunk starts: chunks keep to even offsets.
std::uint64_t after(const Chunk& chunk);
// Sizes a writer leaves for later: a file cut before they were set has these.
bool unknownSize(std::uint32_t size);

// Changes to a file, decided in full before any is made, so that a file
// found beyond help is left as it was.
class FileEdits {
public:
    void write(std::uint64_t offset, std::vector<std::uint8_t> bytes);
    void write32(std::uint64_t offset, std::uint32_t value);
    void cutAt(std::uint64_t length) { length_ = length; }

    // Whether making them would change any byte of `file`.
    bool wouldChange(const RiffFile& file) const;
    // Makes them, from the end of the file to its headers, and syncs it: a
    // crash part-way leaves headers that still say "unfinished".
    bool applyTo(const RiffFile& file) const;

private:
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> writes_;
    std::optional<std::uint64_t> length_;
};

}  // namespace varnok
