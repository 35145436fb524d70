#pragma once

#include <atomic>
#include <memory>
#include <string>

struct AVIOContext;

namespace varnok {

// A named pipe as FFmpeg's input. FFmpeg's own file access would block in
// open() until a writer comes, deaf to any stop; here the pipe is opened at
// once and every read waits in short polls, so a pipe nobody writes to is
// given up as soon as `stop` is set. The pipe is read on one thread only.
class PipeInput {
public:
    // Nothing, with `error` set, when the pipe cannot be opened.
    static std::unique_ptr<PipeInput> open(const std::string& path, const std::atomic<bool>& stop, std::string& error);
    ~PipeInput();
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;

    // Owned by this object; outlives nothing that uses it.
    AVIOContext* context() const { return context_; }

    static bool isPipe(const std::string& path);

private:
    PipeInput(int fd, const std::atomic<bool>& stop);
    static int read(void* opaque, std::uint8_t* buffer, int size);

    int fd_;
    const std::atomic<bool>& stop_;
    AVIOContext* context_ = nullptr;
};

}  // namespace varnok
