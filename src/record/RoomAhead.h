#pragma once

#include <cstdint>
#include <string>

namespace varnok {

// Disk blocks held for a file past where it has been written, so that what
// must still follow (a recording's index) finds room when the disk fills.
// The blocks are taken with fallocate() without changing the file's size:
// writes into them cannot fail for want of space, and others cannot take
// them. On a filesystem that cannot hold blocks ahead nothing is held and
// every request is granted: the writes then say when the disk is full.
// Used by one thread at a time: whoever writes the file.
class RoomAhead {
public:
    explicit RoomAhead(const std::string& path);
    ~RoomAhead();  // lets go of what is held past the end
    RoomAhead(const RoomAhead&) = delete;
    RoomAhead& operator=(const RoomAhead&) = delete;

    // Holds the blocks up to `end`; false when the disk has no room left
    // for them.
    bool holdUpTo(std::uint64_t end);
    // Lets go of the blocks past the file's end, once it is written.
    void release();

private:
    bool hold(std::uint64_t end);

    int fd_;
    bool supported_ = true;
    std::uint64_t heldTo_ = 0;
    std::uint64_t askedTo_ = 0;  // what release() lets go of
};

}  // namespace varnok
