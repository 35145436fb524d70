/*
 * Appends to an AVI file through a memory buffer and goes back to fill in the sizes and counts
 * known only later. The constructor writes the whole header with empty index slots, writeFrame()
 * adds one chunk at a time and moves to a further RIFF when the limit would be passed, and close()
 * writes the last index and patches the header. position(), the flushed plus the buffered bytes,
 * gives the offsets kept for those patches, so written_ must match what reached the file.
 */
#include "record/AviWriter.h"

#include "record/ErrnoText.h"
#include "record/FileWriteError.h"
#include "record/WriteAll.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

namespace varnok {
namespace {

constexpr std::uint32_t kSuperIndexEntries = 256;  // 256 RIFFs of 1 GiB
// The fixed fields take 24 bytes and each slot 16, so the chunk body is 24 + 4096 = 4120 bytes.
constexpr std::uint32_t kSuperIndexBytes = 24 + 16 * kSuperIndexEntries;
constexpr std::uint32_t kDmlhBytes = 248;
constexpr std::uint32_t kKeyFrame = 0x10;     // AVIIF_KEYFRAME
constexpr std::uint32_t kHasIndex = 0x10;     // AVIF_HASINDEX
constexpr std::uint32_t kIsInterleaved = 0x100;
constexpr std::size_t kBufferBytes = 1 << 20;

}  // namespace

AviWriter::AviWriter(const std::string& path, const AviVideoStream& stream, std::uint64_t riffLimit)
    : path_(path), stream_(stream), riffLimit_(riffLimit)
{
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        fail(errno);
    ::flock(fd_, LOCK_EX | LOCK_NB);  // a repair at start-up leaves a clip being written alone
    buffer_.reserve(kBufferBytes);
    // The destructor does not run for a constructor that throws, so the descriptor has to be
    // closed here.
    try {
        writeHeaders();
        flush();
    } catch (const FileWriteError&) {
        // Not even the headers fit: leave neither a file nor a descriptor.
        ::close(fd_);
        fd_ = -1;
        std::remove(path.c_str());
        throw;
    }
}

AviWriter::~AviWriter()
{
    try {
        close();
    } catch (const FileWriteError&) {
        // The owner did not ask: nobody is left to tell.
    }
}

void AviWriter::writeHeaders()
{
    const BitmapInfoHeader& f = stream_.format;
    const std::uint32_t frameBytes = f.biSizeImage;
    startRiff("AVI ");
    putFourCC("LIST");
    const std::uint64_t hdrlSizeAt = position();
    put32(0);
    putFourCC("hdrl");

    putFourCC("avih");
    put32(56);
    avihAt_ = position();
    // Microseconds a frame: scale 1 and rate 10 give 100000. Both must be nonzero, as each is a
    // divisor here or in the next field.
    put32(static_cast<std::uint32_t>(1000000ull * stream_.scale / stream_.rate));
    put32(static_cast<std::uint32_t>(static_cast<std::uint64_t>(frameBytes) * stream_.rate / stream_.scale));
    put32(0);  // padding granularity
    put32(kHasIndex | kIsInterleaved);
    put32(0);  // total frames of the first RIFF, set at close
    put32(0);  // initial frames
    put32(1);  // streams
    put32(frameBytes + 8);
    put32(static_cast<std::uint32_t>(f.biWidth));
    put32(static_cast<std::uint32_t>(f.biHeight));
    for (int i = 0; i < 4; ++i)
        put32(0);

    putFourCC("LIST");
    const std::uint64_t strlSizeAt = position();
    put32(0);
    putFourCC("strl");
    putFourCC("strh");
    put32(56);
    strhAt_ = position();
    putFourCC("vids");
    put32(stream_.handler);
    put32(0);  // flags
    put16(0);  // priority
    put16(0);  // language
    put32(0);  // initial frames
    put32(stream_.scale);
    put32(stream_.rate);
    put32(0);  // start
    put32(0);  // length, set at close
    put32(frameBytes);
    put32(stream_.quality);
    put32(0);  // sample size: one frame a chunk
    put16(0);
    put16(0);
    put16(static_cast<std::uint16_t>(f.biWidth));
    put16(static_cast<std::uint16_t>(f.biHeight));

    putFourCC("strf");
    put32(sizeof(BitmapInfoHeader));
    put(&f, sizeof f);

    putFourCC("indx");
    put32(kSuperIndexBytes);
    indxAt_ = position();
    put16(4);  // longs per entry
    put(std::array<std::uint8_t, 2>{0, 0}.data(), 2);  // sub type, type: an index of indexes
    put32(0);  // entries in use, set at close
    putFourCC("00db");
    for (int i = 0; i < 3; ++i)
        put32(0);
    // Room for all the slots is taken now, so that close() can fill them in place without moving
    // the frames behind.
    const std::vector<std::uint8_t> emptyEntries(16 * kSuperIndexEntries, 0);
    put(emptyEntries.data(), emptyEntries.size());
    patch32(strlSizeAt, static_cast<std::uint32_t>(position() - strlSizeAt - 4));

    putFourCC("LIST");
    put32(4 + 8 + kDmlhBytes);
    putFourCC("odml");
    putFourCC("dmlh");
    put32(kDmlhBytes);
    dmlhAt_ = position();
    const std::vector<std::uint8_t> emptyDmlh(kDmlhBytes, 0);
    put(emptyDmlh.data(), emptyDmlh.size());
    patch32(hdrlSizeAt, static_cast<std::uint32_t>(position() - hdrlSizeAt - 4));

    moviAt_ = position();
    putFourCC("LIST");
    put32(0);
    putFourCC("movi");
}

void AviWriter::startRiff(const char* type)
{
    riffAt_ = position();
    putFourCC("RIFF");
    put32(0);
    putFourCC(type);
}

std::uint64_t AviWriter::riffBytesAfter(std::uint32_t frameBytes) const
{
    // Counts the frame about to be added, since the indexes must list it too. For a first frame of
    // 101 bytes in the first RIFF, the indexes take 32 + 8 + 8 + 16 = 64 bytes and the chunk 8 +
    // 101 + 1 = 110, so 174 come on top of what the RIFF holds.
    const std::uint64_t entries = riffEntries_.size() + 1;
    const std::uint64_t indexes = 32 + 8 * entries + (firstRiff_ ? 8 + 16 * entries : 0);
    return position() - riffAt_ + 8 + frameBytes + (frameBytes & 1) + indexes;
}

bool AviWriter::unlinked() const
{
    // Asks the open descriptor, as the path may name another file by now; a failing fstat counts
    // as still linked.
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && info.st_nlink == 0;
}

void AviWriter::writeFrame(const std::uint8_t* bytes)
{
    if (fd_ < 0)
        throw FileWriteError("影片已關閉: " + path_);
    // A file whose folder was deleted takes every byte and keeps none.
    if (unlinked())
        throw FileWriteError(fileGoneText(path_));
    const std::uint32_t size = stream_.format.biSizeImage;
    // An empty RIFF takes its frame whatever the size; otherwise a frame above the limit would
    // leave a RIFF without frames before it.
    if (!riffEntries_.empty() && riffBytesAfter(size) > riffLimit_) {
        // Must come before startRiff(), which overwrites riffAt_ while the old RIFF's index and
        // size still need it.
        finishRiff();
        startRiff("AVIX");
        moviAt_ = position();
        putFourCC("LIST");
        put32(0);
        putFourCC("movi");
    }
    flush();  // so that a failed frame can be cut off without losing what came before
    const std::uint64_t chunk = position();
    try {
        putFourCC("00db");
        put32(size);
        put(bytes, size);
        // Chunks start on even offsets, so an odd frame is followed by one byte that its size
        // field leaves out.
        if (size & 1)
            put("", 1);
        flush();
    } catch (const FileWriteError&) {
        cutBackTo(chunk);  // the file ends on a whole frame
        throw;
    }
    // Reached only once the whole chunk is written, so a failed frame is in no index and no count.
    riffEntries_.push_back({chunk, size});
    ++totalFrames_;
    if (firstRiff_)
        ++firstRiffFrames_;
}

// The order decides what each size covers: 'ix00' lies inside the 'movi' list, so the list is
// patched after it and before 'idx1', which lies outside; the RIFF size comes last because it
// spans both.
void AviWriter::finishRiff()
{
    const std::uint64_t indexAt = position();
    const std::uint32_t count = static_cast<std::uint32_t>(riffEntries_.size());
    putFourCC("ix00");
    put32(24 + 8 * count);
    put16(2);  // longs per entry
    const std::uint8_t types[2] = {0, 1};  // sub type, type: an index of chunks
    put(types, 2);
    put32(count);
    putFourCC("00db");
    put64(riffAt_);
    put32(0);
    for (const Entry& e : riffEntries_) {
        // Points at the frame's data, past its 8-byte header, counted from the start of this RIFF:
        // a chunk at 5000 in a RIFF at 0 gives 5008.
        put32(static_cast<std::uint32_t>(e.chunk + 8 - riffAt_));
        put32(e.size);  // top bit clear: a key frame
    }
    // A 257th entry would be patched beyond the slots reserved in the header, over what follows
    // them.
    if (superIndex_.size() >= kSuperIndexEntries)
        throw FileWriteError("影片太長: " + path_);
    superIndex_.push_back({indexAt, static_cast<std::uint32_t>(position() - indexAt), count});
    patch32(moviAt_ + 4, static_cast<std::uint32_t>(position() - moviAt_ - 8));

    if (firstRiff_) {
        const std::uint64_t moviFourCC = moviAt_ + 8;
        putFourCC("idx1");
        put32(16 * count);
        for (const Entry& e : riffEntries_) {
            putFourCC("00db");
            put32(kKeyFrame);
            // Unlike in 'ix00', this is the offset of the chunk header, counted from the 'movi'
            // FourCC: the first frame gets 4.
            put32(static_cast<std::uint32_t>(e.chunk - moviFourCC));
            put32(e.size);
        }
        firstRiff_ = false;
    }
    patch32(riffAt_ + 4, static_cast<std::uint32_t>(position() - riffAt_ - 8));
    riffEntries_.clear();
}

void AviWriter::close()
{
    if (fd_ < 0)
        return;
    const std::uint64_t framesEnd = position();
    try {
        finishRiff();
        // These offsets follow the field order in writeHeaders(): 16 bytes come before the frame
        // count in 'avih', 32 before the length in 'strh'. Adding a field there shifts them.
        patch32(avihAt_ + 16, firstRiffFrames_);
        patch32(strhAt_ + 32, totalFrames_);
        patch32(dmlhAt_, totalFrames_);
        patch32(indxAt_ + 4, static_cast<std::uint32_t>(superIndex_.size()));
        for (std::size_t i = 0; i < superIndex_.size(); ++i) {
            const std::uint64_t at = indxAt_ + 24 + 16 * i;
            patch32(at, static_cast<std::uint32_t>(superIndex_[i].offset));
            patch32(at + 4, static_cast<std::uint32_t>(superIndex_[i].offset >> 32));
            patch32(at + 8, superIndex_[i].size);
            patch32(at + 12, superIndex_[i].duration);
        }
        flush();
    } catch (const FileWriteError&) {
        // No room for the indexes: keep the whole frames, without a torn
        // index behind them.
        cutBackTo(framesEnd);
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    // fd_ is cleared before the result is checked, so that after a failure the destructor does not
    // close the same number again.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0)
        fail(errno);
}

// Drops everything from `offset` on, in the file and in the buffer, and
// writes on from there: without the seek the next write would leave a hole.
void AviWriter::cutBackTo(std::uint64_t offset)
{
    buffer_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(offset)) == 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0)
        written_ = offset;
}

void AviWriter::put(const void* bytes, std::size_t size)
{
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (buffer_.size() + size > kBufferBytes)
        flush();
    // Goes straight to the file without a copy. The order holds because the buffer is empty here:
    // anything in it was flushed just above.
    if (size >= kBufferBytes) {
        int error = 0;
        const std::size_t done = writeAll(fd_, data, size, &error);
        written_ += done;
        if (done < size)
            fail(error);
        return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

void AviWriter::put32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    put(bytes, 4);
}

void AviWriter::put16(std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    put(bytes, 2);
}

void AviWriter::put64(std::uint64_t value)
{
    put32(static_cast<std::uint32_t>(value));
    put32(static_cast<std::uint32_t>(value >> 32));
}

void AviWriter::putFourCC(const char* code)
{
    put(code, 4);
}

void AviWriter::patch32(std::uint64_t offset, std::uint32_t value)
{
    // Still in the buffer, so it is changed there: with 1000 bytes written, offset 1010 is buffer
    // index 10. The four bytes must have been put before, as nothing is appended here.
    if (offset >= written_) {
        const std::size_t at = static_cast<std::size_t>(offset - written_);
        for (int i = 0; i < 4; ++i)
            buffer_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return;
    }
    flush();
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    // pwrite leaves the file position alone, so later appends still go to the end; a short count
    // is a failure too.
    if (::pwrite(fd_, bytes, 4, static_cast<off_t>(offset)) != 4)
        fail(errno ? errno : ENOSPC);
}

void AviWriter::flush()
{
    int error = 0;
    const std::size_t done = writeAll(fd_, buffer_.data(), buffer_.size(), &error);
    written_ += done;
    // After a partial write only the unwritten tail stays, so position() is the same as before.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
    if (!buffer_.empty())
        fail(error);
}

void AviWriter::fail(int error)
{
    throw FileWriteError("無法寫入檔案 " + path_ + "：" + errnoText(error));
}

}  // namespace varnok
