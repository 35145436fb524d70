/*
 * Writes a buffer to a descriptor in as many write() calls as it takes, each going on where the
 * last one stopped.
 */
#include "record/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace varnok {

std::size_t writeAll(int fd, const void* bytes, std::size_t size, int* error)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t step = ::write(fd, data + done, size - done);
        if (step < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too, as retrying might never end.
        if (step <= 0) {
            *error = step < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(step);
    }
    return done;
}

}  // namespace varnok
