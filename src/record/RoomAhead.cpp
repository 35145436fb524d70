#include "record/RoomAhead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace varnok {
namespace {

// Held in steps, not a system call for every packet.
constexpr std::uint64_t kStep = 256 * 1024;

}  // namespace

RoomAhead::RoomAhead(const std::string& path) : fd_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {}

RoomAhead::~RoomAhead()
{
    release();
    if (fd_ >= 0)
        ::close(fd_);
}

bool RoomAhead::holdUpTo(std::uint64_t end)
{
    if (fd_ < 0 || !supported_ || end <= heldTo_)
        return true;
    // A step beyond first; near a full disk, exactly what is asked.
    return hold(end + kStep) || hold(end);
}

bool RoomAhead::hold(std::uint64_t end)
{
    askedTo_ = std::max(askedTo_, end);  // a call that fails may still have taken some
    int result;
    do
        result = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(heldTo_), static_cast<off_t>(end - heldTo_));
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        heldTo_ = end;
        return true;
    }
    if (errno == ENOSPC || errno == EDQUOT)
        return false;
    supported_ = false;  // nothing held: the writes tell
    return true;
}

void RoomAhead::release()
{
    struct stat info {};
    if (fd_ < 0 || askedTo_ == 0 || ::fstat(fd_, &info) != 0)
        return;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (askedTo_ > size)
        ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(size),
                    static_cast<off_t>(askedTo_ - size));
    heldTo_ = askedTo_ = 0;
}

}  // namespace varnok
