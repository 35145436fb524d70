/*
 * Feeds a named pipe to FFmpeg through a custom AVIOContext whose read callback polls in short
 * slices. open() builds the object first and the context second, because the context carries the
 * object's pointer into read(). The stop flag is held by reference, so it must outlive the object.
 */
#include "capture/PipeInput.h"

#include "record/ErrnoText.h"
extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varnok {
namespace {
constexpr int kBufferBytes = 64 * 1024;
constexpr int kPollMs = 100;
}  // namespace

bool PipeInput::isPipe(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

std::unique_ptr<PipeInput> PipeInput::open(const std::string& path, const std::atomic<bool>& stop, std::string& error)
{
    // Without O_NONBLOCK, open() waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "無法開啟 " + path + "：" + errnoText(errno);
        return nullptr;
    }
    // From here the object owns fd, so the failure return below closes it too.
    std::unique_ptr<PipeInput> pipe(new PipeInput(fd, stop));
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
    if (buffer)
        pipe->context_ = avio_alloc_context(buffer, kBufferBytes, 0, pipe.get(), &PipeInput::read, nullptr, nullptr);
    if (!pipe->context_) {
        // No context took the buffer over, so it is freed here; null after a failed av_malloc is
        // fine.
        av_free(buffer);
        error = "記憶體不足";
        return nullptr;
    }
    return pipe;
}

PipeInput::PipeInput(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

PipeInput::~PipeInput()
{
    if (context_) {
        // FFmpeg may have replaced the buffer given at creation, so the context's current one is
        // freed; avio_context_free() leaves it alone.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    ::close(fd_);
}

// Until a writer has come, poll() reports nothing, so the wait goes on; once
// the last writer has gone, read() gives the end of the stream.
int PipeInput::read(void* opaque, std::uint8_t* buffer, int size)
{
    auto* pipe = static_cast<PipeInput*>(opaque);
    while (!pipe->stop_) {
        pollfd ready{pipe->fd_, POLLIN, 0};
        const int polled = ::poll(&ready, 1, kPollMs);
        if (polled < 0 && errno != EINTR)
            return AVERROR(errno);
        // A timeout or a signal leads back to the stop check, so a silent pipe notices a stop
        // within about 100 ms.
        if (polled <= 0)
            continue;
        const ssize_t got = ::read(pipe->fd_, buffer, static_cast<std::size_t>(size));
        if (got > 0)
            return static_cast<int>(got);
        if (got == 0)
            return AVERROR_EOF;
        if (errno != EAGAIN && errno != EINTR)
            return AVERROR(errno);
    }
    return AVERROR_EXIT;
}

}  // namespace varnok
