/*
 * Reads and patches a RIFF file in place, and finds chunk headers in it. Reads are served from one
 * cached block, which write() and truncate() drop so that no stale bytes are returned. Even const
 * reads change that cache, so threads must not share a RiffFile without a lock. FileEdits only
 * collects changes until applyTo() makes them through the file.
 */
#include "record/RiffFile.h"

#include "record/WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok {

std::uint32_t le32(const std::uint8_t* bytes)
{
    // The cast keeps a top byte of 0x80 or more from being shifted into an int's sign bit. Bytes
    // 10 27 00 00 give 10000.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void putLe32(std::uint8_t* bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// When opening fails, fd_ is negative and size_ stays 0. size_ is the length found at opening.
RiffFile::RiffFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC))
{
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0)
        size_ = static_cast<std::uint64_t>(info.st_size);
}

RiffFile::~RiffFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::vector<std::uint8_t> RiffFile::readFromDisk(std::uint64_t offset, std::size_t count) const
{
    std::vector<std::uint8_t> bytes(count);
    const ssize_t got = ::pread(fd_, bytes.data(), count, static_cast<off_t>(offset));
    // A failed read gives no bytes, just as one past the end does.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::vector<std::uint8_t> RiffFile::read(std::uint64_t offset, std::size_t count) const
{
    if (count > kCacheBytes)
        return readFromDisk(offset, count);
    // An empty cache fails this test too, so the first read fills it. The new block starts at the
    // offset asked for, which suits a walk forwards.
    if (offset < cacheAt_ || offset + count > cacheAt_ + cache_.size()) {
        cache_ = readFromDisk(offset, kCacheBytes);
        cacheAt_ = offset;
    }
    const auto from = cache_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(offset - cacheAt_, cache_.size()));
    // In a file of 100 bytes, asking for 12 at offset 96 gives 4.
    const auto until = from + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(count), cache_.end() - from);
    return {from, until};
}

std::uint32_t RiffFile::read32(std::uint64_t offset) const
{
    const auto bytes = read(offset, 4);
    return bytes.size() == 4 ? le32(bytes.data()) : 0;
}

bool RiffFile::write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) const
{
    cache_.clear();
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return false;
    int error = 0;
    if (writeAll(fd_, bytes.data(), bytes.size(), &error) == bytes.size())
        return true;
    errno = error;  // a short write says why: the caller names it
    return false;
}

bool RiffFile::truncate(std::uint64_t length) const
{
    cache_.clear();
    return ::ftruncate(fd_, static_cast<off_t>(length)) == 0;
}

bool RiffFile::sync() const
{
    return ::fsync(fd_) == 0;
}

std::optional<Chunk> chunkAt(const RiffFile& file, std::uint64_t at)
{
    const auto head = file.read(at, 12);
    // A plain chunk needs only 8 bytes; a list cut before its type is returned with listType
    // empty.
    if (head.size() < 8)
        return std::nullopt;
    Chunk chunk{std::string(head.begin(), head.begin() + 4), le32(head.data() + 4), at, {}};
    if ((chunk.id == "LIST" || chunk.id == "RIFF") && head.size() == 12)
        chunk.listType.assign(head.begin() + 8, head.end());
    return chunk;
}

std::uint64_t after(const Chunk& chunk)
{
    // A chunk at 100 of size 5 ends at 113, and the next starts at 114.
    return chunk.at + 8 + chunk.size + (chunk.size & 1);
}

bool unknownSize(std::uint32_t size)
{
    return size == 0 || size == 0xFFFFFFFF;
}

void FileEdits::write(std::uint64_t offset, std::vector<std::uint8_t> bytes)
{
    writes_.emplace_back(offset, std::move(bytes));
}

void FileEdits::write32(std::uint64_t offset, std::uint32_t value)
{
    std::vector<std::uint8_t> bytes(4);
    putLe32(bytes.data(), value);
    write(offset, std::move(bytes));
}

bool FileEdits::wouldChange(const RiffFile& file) const
{
    if (length_ && *length_ != file.size())
        return true;
    // An edit reaching past the end reads back shorter than its bytes, so it counts as a change.
    return std::any_of(writes_.begin(), writes_.end(),
                       [&](const auto& edit) { return file.read(edit.first, edit.second.size()) != edit.second; });
}

bool FileEdits::applyTo(const RiffFile& file) const
{
    auto byPlace = writes_;
    // Highest offset first. Edits at the same offset have no set order among themselves, so they
    // should not overlap.
    std::sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [offset, bytes] : byPlace)
        if (!file.write(offset, bytes))
            return false;
    // The cut comes after the writes, and the sync last; a failed step stops the rest but does not
    // undo earlier writes.
    return (!length_ || file.truncate(*length_)) && file.sync();
}

}  // namespace varnok
