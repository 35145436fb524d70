#pragma once

#include "controls/Dialogs.h"
#include "image/BitmapRecords.h"
#include "image/Frame24.h"
#include "record/AviRecords.h"
#include "record/AviWriter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace varnok {

// A frame of another size than the clip's: the clip ends there.
class ClipFrameSizeChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The writer of one uncompressed clip: 24-bit frames, each a key frame, at
// Rate frames a second. Build one per clip; set Rate, Width and Height, open
// in create mode (1), write frames, Finish(). Mode 0 reads a clip's sizes.
class TMyAVI {
public:
    static constexpr std::uint8_t kRead = 0;
    static constexpr std::uint8_t kCreate = 1;

    explicit TMyAVI(Dialogs& dialogs);
    // Completes the file if Finish() was not called.
    ~TMyAVI();
    TMyAVI(const TMyAVI&) = delete;
    TMyAVI& operator=(const TMyAVI&) = delete;

    // Throws FileWriteError when the file cannot be created or read.
    void OpenAVIFile(std::string fileName, std::uint8_t mode);
    // Appends the frame, its rows stored bottom-up without row filler.
    // Throws ClipFrameSizeChanged for a frame of another size, and
    // FileWriteError when the file cannot take it.
    void WriteFrame(const Frame24& bitmap);
    // Completes and closes the file; throws FileWriteError.
    void Finish();
    // Removes the file when it holds no frame (after a failed recording).
    void DiscardIfEmpty();

    // The standard AVI file handler, {00020000-0000-0000-C000-000000000046}.
    std::array<std::uint8_t, 16> Handler;
    std::unique_ptr<AviWriter> File;
    AviFileInfo FileInfo;
    AviStreamInfo StreamInfo;
    AviCompressOptions CompressOptions;
    BitmapInfoHeader FrameFormat;
    Frame24 Bitmap;
    std::int32_t Rate = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t FrameIndex = 0;

private:
    void create(const std::string& fileName);
    void read(const std::string& fileName);
    void sizeFrameFormat();

    Dialogs& dialogs_;
    std::string fileName_;
    std::vector<std::uint8_t> packed_;  // one frame without row filler
};

}  // namespace varnok
