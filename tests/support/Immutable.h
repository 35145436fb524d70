#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace varnok::test {

// A file or folder that nobody may change, root included (the immutable
// attribute, as chattr +i sets it), while this lives. held() is false where
// the filesystem or the privileges do not allow it.
class Immutable {
public:
    explicit Immutable(std::filesystem::path path) : path_(std::move(path)) { held_ = mark(true); }
    ~Immutable() { release(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (held_)
            mark(false);
        held_ = false;
    }

private:
    bool mark(bool on) const
    {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    std::filesystem::path path_;
    bool held_ = false;
};

}  // namespace varnok::test

#define SKIP_WITHOUT_IMMUTABLE(immutable)                                                                          \
    if (!(immutable).held())                                                                                       \
    GTEST_SKIP() << "the immutable attribute cannot be set here; a place even root cannot write is not checked"
