/*
 * Writes one clip of uncompressed 24-bit frames through AviWriter, or reads the sizes and rate out
 * of an existing clip's headers. OpenAVIFile() chooses: create() turns Rate, Width and Height into
 * a stream description and opens File, while read() fills the same public fields and opens no
 * writer. WriteFrame() checks each frame against Width and Height, packs its rows when needed and
 * counts it in FrameIndex, which later tells DiscardIfEmpty() whether the file may go. The three
 * settings must therefore be in place before opening and stay put while frames are written.
 */
#include "record/TMyAVI.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

namespace varnok {
namespace {

constexpr std::array<std::uint8_t, 16> kAviFileHandler = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Reads a little-endian number, highest byte first: 20 03 00 00 gives 0x320, or 800. The caller
// must have checked that four bytes follow `at`.
std::uint32_t readU32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

}  // namespace

TMyAVI::TMyAVI(Dialogs& dialogs) : Handler(kAviFileHandler), dialogs_(dialogs)
{
    FrameFormat.biSize = sizeof(BitmapInfoHeader);
    FrameFormat.biPlanes = 1;
    FrameFormat.biBitCount = 24;
    FrameFormat.biCompression = 0;  // BI_RGB
}

TMyAVI::~TMyAVI() = default;  // the writer completes its file

void TMyAVI::OpenAVIFile(std::string fileName, std::uint8_t mode)
{
    if (mode == kCreate)
        create(fileName);
    else if (mode == kRead)
        read(fileName);
    else
        dialogs_.messageBox("DEBUG MSG", "ERROR: OpenAVIFile() can't open any file.", BoxIcon::None);
}

void TMyAVI::sizeFrameFormat()
{
    FrameFormat.biWidth = Width;
    FrameFormat.biHeight = Height;  // positive: rows bottom-up
    // No row filler is counted: 640 x 480 at 3 bytes a pixel is 921600.
    FrameFormat.biSizeImage = static_cast<std::uint32_t>(Width) * static_cast<std::uint32_t>(Height) *
                              (FrameFormat.biBitCount / 8u);
}

void TMyAVI::create(const std::string& fileName)
{
    FrameIndex = 0;
    StreamInfo = {};
    StreamInfo.fccType = fourCC("vids");
    StreamInfo.fccHandler = fourCC("DIB ");
    StreamInfo.dwScale = 1;
    StreamInfo.dwRate = static_cast<std::uint32_t>(Rate);
    StreamInfo.dwQuality = 0xFFFFFFFF;
    StreamInfo.rcFrame = {0, 0, Width, Height};
    sizeFrameFormat();
    AviVideoStream stream;
    stream.handler = StreamInfo.fccHandler;
    stream.scale = StreamInfo.dwScale;
    stream.rate = StreamInfo.dwRate;
    stream.quality = StreamInfo.dwQuality;
    stream.format = FrameFormat;
    // The name is kept only once the writer exists, so a constructor that throws leaves File and
    // fileName_ as they were.
    File = std::make_unique<AviWriter>(fileName, stream);
    fileName_ = fileName;
}

void TMyAVI::read(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cut to what was really read, so that the length checks below hold for short files. A file
    // that did not open leaves nothing here and fails the RIFF test.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const auto avih = head.find("avih");
    const auto strh = head.find("strh");
    // A chunk's data starts 8 bytes after its tag, past the tag and the size. Both headers must
    // have 56 bytes there, which keeps each readU32() below inside the buffer.
    if (head.compare(0, 4, "RIFF") != 0 || avih == std::string::npos || strh == std::string::npos ||
        strh + 8 + 56 > head.size() || avih + 8 + 56 > head.size())
        throw FileWriteError("不是 AVI 影片: " + fileName);
    FileInfo = {};
    FileInfo.dwWidth = readU32(head, avih + 8 + 32);
    FileInfo.dwHeight = readU32(head, avih + 8 + 36);
    FileInfo.dwStreams = readU32(head, avih + 8 + 24);
    StreamInfo = {};
    StreamInfo.fccType = readU32(head, strh + 8);
    StreamInfo.fccHandler = readU32(head, strh + 12);
    StreamInfo.dwScale = readU32(head, strh + 8 + 20);
    StreamInfo.dwRate = readU32(head, strh + 8 + 24);
    StreamInfo.dwLength = readU32(head, strh + 8 + 32);
    FileInfo.dwScale = StreamInfo.dwScale;
    FileInfo.dwRate = StreamInfo.dwRate;
    FileInfo.dwLength = StreamInfo.dwLength;
    Width = static_cast<std::int32_t>(FileInfo.dwWidth);
    Height = static_cast<std::int32_t>(FileInfo.dwHeight);
    FrameIndex = static_cast<std::int32_t>(FileInfo.dwLength);
    // Whole frames a second: 30000 over 1001 gives 29. A scale of zero gives 0 instead of a
    // division by zero.
    Rate = StreamInfo.dwScale ? static_cast<std::int32_t>(StreamInfo.dwRate / StreamInfo.dwScale) : 0;
    sizeFrameFormat();
    Bitmap = Frame24(Width, Height);
}

void TMyAVI::WriteFrame(const Frame24& bitmap)
{
    if (!File)
        throw FileWriteError("影片檔沒有開啟");
    // Checked before anything is written, so the clip so far can still be finished.
    if (bitmap.width() != Width || bitmap.height() != Height)
        throw ClipFrameSizeChanged("frame size changed");
    if (FrameIndex == 0) {
        CompressOptions = {};
        CompressOptions.fccHandler = fourCC("DIB ");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(Width) * 3;
    const std::uint8_t* rows = bitmap.scanLine(Height - 1);  // the bottom row starts the buffer
    // With no filler the frame's own memory goes to the writer uncopied, which relies on its rows
    // lying bottom-up. A width of 642 needs 1926 bytes a row, so a stride of 1928 takes the copy;
    // packed_ is reused from frame to frame.
    if (static_cast<std::size_t>(bitmap.stride()) != rowBytes) {
        packed_.resize(rowBytes * static_cast<std::size_t>(Height));
        for (int y = 0; y < Height; ++y)  // bottom row first
            std::copy_n(bitmap.scanLine(Height - 1 - y), rowBytes, packed_.data() + rowBytes * static_cast<std::size_t>(y));
        rows = packed_.data();
    }
    File->writeFrame(rows);
    // Counted only after the write returned: a first frame that fails leaves 0, and
    // DiscardIfEmpty() then removes the file.
    ++FrameIndex;
}

void TMyAVI::Finish()
{
    if (File)
        File->close();
}

void TMyAVI::DiscardIfEmpty()
{
    if (!File || FrameIndex > 0)
        return;
    try {
        File->close();
    } catch (const FileWriteError&) {
        // Removed below all the same.
    }
    std::remove(fileName_.c_str());
}

}  // namespace varnok
