#pragma once

#include "image/BitmapRecords.h"
#include "record/FileWriteError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// What an uncompressed clip declares about its one video stream.
struct AviVideoStream {
    std::uint32_t handler = 0;  // fccHandler, 'DIB ' for uncompressed bitmaps
    std::uint32_t scale = 1;
    std::uint32_t rate = 10;    // rate / scale frames a second
    std::uint32_t quality = 0xFFFFFFFF;
    BitmapInfoHeader format;    // biSizeImage is the size of every frame
};

// Writes an AVI file of key frames of one video stream ('00db' chunks).
// Past the first RIFF of about 1 GiB it goes on in 'AVIX' RIFFs, with the
// OpenDML indexes (a super index in the stream header, one standard index
// per RIFF, the frame count in 'dmlh') so that long clips stay readable; the
// first RIFF also carries the classic 'idx1' index.
class AviWriter {
public:
    static constexpr std::uint64_t kRiffLimit = 1ull << 30;

    // Creates the file (emptied when it exists). Throws FileWriteError.
    AviWriter(const std::string& path, const AviVideoStream& stream, std::uint64_t riffLimit = kRiffLimit);
    // Completes the file if close() was not called; errors are lost then.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Appends one key frame of biSizeImage bytes. On a write error the file
    // is cut back to its last whole frame and FileWriteError is thrown; the
    // writer stays usable for close().
    void writeFrame(const std::uint8_t* bytes);
    // Writes the indexes and the final sizes and closes the file. Throws
    // FileWriteError; the file is closed either way.
    void close();

private:
    struct Entry {
        std::uint64_t chunk;  // file offset of the chunk header
        std::uint32_t size;
    };
    struct SuperEntry {
        std::uint64_t offset;
        std::uint32_t size;
        std::uint32_t duration;
    };

    // True once the file was deleted (by hand, or with its folder).
    bool unlinked() const;
    void writeHeaders();
    void startRiff(const char* type);
    void finishRiff();
    std::uint64_t riffBytesAfter(std::uint32_t frameBytes) const;

    void put(const void* bytes, std::size_t size);
    void put32(std::uint32_t value);
    void put16(std::uint16_t value);
    void put64(std::uint64_t value);
    void putFourCC(const char* code);
    void patch32(std::uint64_t offset, std::uint32_t value);
    void flush();
    void cutBackTo(std::uint64_t offset);
    std::uint64_t position() const { return written_ + buffer_.size(); }
    [[noreturn]] void fail(int error);

    std::string path_;
    AviVideoStream stream_;
    std::uint64_t riffLimit_;
    int fd_ = -1;
    std::uint64_t written_ = 0;
    std::vector<std::uint8_t> buffer_;

    std::uint64_t avihAt_ = 0;
    std::uint64_t strhAt_ = 0;
    std::uint64_t indxAt_ = 0;
    std::uint64_t dmlhAt_ = 0;
    std::uint64_t riffAt_ = 0;
    std::uint64_t moviAt_ = 0;  // the 'LIST' of the current movi
    bool firstRiff_ = true;
    std::uint32_t firstRiffFrames_ = 0;
    std::uint32_t totalFrames_ = 0;
    std::vector<Entry> riffEntries_;
    std::vector<SuperEntry> superIndex_;
};

}  // namespace varnok
