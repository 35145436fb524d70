/*
 * Takes the lock on construction and keeps it through the open descriptor.
 */
#include "record/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace varnok {

FileLock::FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
{
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

FileLock::~FileLock()
{
    if (fd_ >= 0)
        ::close(fd_);  // releases the lock
}

}  // namespace varnok
