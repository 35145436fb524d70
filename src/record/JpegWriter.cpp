/*
 * Turns a 24-bit frame into JPEG bytes in memory, and puts bytes on disk as a new file. The
 * encoder touches no file and the writer does not look at what it writes. libjpeg's errors come
 * back through setjmp and leave as std::runtime_error; disk errors leave as FileWriteError.
 */
#include "record/JpegWriter.h"

#include "record/ErrnoText.h"
#include "record/JpegErrorExit.h"
#include "record/WriteAll.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <memory>

namespace varnok {
std::vector<unsigned char> encodeJpeg(const Frame24& frame, int quality)
{
    jpeg_compress_struct info{};
    JpegErrorExit error{};
    info.err = error.install();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Nothing with a destructor lives between setjmp and the jumps.
    if (setjmp(error.jump)) {
        // info starts zeroed, so destroying it is valid even when jpeg_create_compress was the
        // call that failed.
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error(std::string("JPEG encoding failed: ") + error.message);
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(frame.width());
    info.image_height = static_cast<JDIMENSION>(frame.height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(frame.scanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // libjpeg sets buffer and size as compression finishes; the buffer came from malloc, so it is
    // copied, then freed here.
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

void writeNewFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    auto fail = [&](int code) { return FileWriteError("無法寫入檔案 " + path + "：" + errnoText(code)); };
    // O_EXCL makes an existing path fail here, so the unlinks below only remove a file this call
    // created.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw fail(errno);
    ::flock(fd, LOCK_EX | LOCK_NB);  // old files making room leave it alone
    int error = 0;
    if (writeAll(fd, bytes.data(), bytes.size(), &error) < bytes.size()) {
        ::close(fd);
        ::unlink(path.c_str());
        throw fail(error);
    }
    if (::close(fd) != 0) {
        // unlink may overwrite errno, so the reason close gave is saved first.
        const int code = errno;
        ::unlink(path.c_str());
        throw fail(code);
    }
}

}  // namespace varnok
