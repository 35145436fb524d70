#pragma once

#include "image/CameraFrame.h"
#include "record/TMyAVI.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varnok {

// Writes the frames of an open clip on a thread of its own, so that the
// window goes on while the disk takes them. Frames are shared, not copied,
// and made 24-bit on the writer's thread: a frame given twice is written
// twice. The writer holds the frames queued until they are written; the
// clip is the writer thread's until finished().
class ClipWriter {
public:
    // The `leading` frames (the seconds before the clip's start) are written
    // first; they do not count against `queueLimit`, so that no write()
    // waits for them.
    explicit ClipWriter(std::unique_ptr<TMyAVI> clip, std::vector<std::shared_ptr<const CameraFrame>> leading = {},
                        std::size_t queueLimit = 8);
    // Completes the clip after the frames still queued.
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    // Queues the frame; waits while `queueLimit` frames wait for the disk.
    // After a write error frames are dropped: error() tells.
    void write(std::shared_ptr<const CameraFrame> frame);
    // Frames given and not yet written.
    std::size_t waiting() const;
    // The first error writing or completing the clip.
    std::exception_ptr error() const;
    // Has the clip completed after the frames queued so far; returns at once.
    void finish();
    // True once the clip is complete and closed; clip() is then this thread's.
    bool finished() const;
    TMyAVI& clip() { return *clip_; }

private:
    void run();

    std::unique_ptr<TMyAVI> clip_;
    std::size_t queueLimit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const CameraFrame>> queue_;
    std::size_t leading_;  // of the queue, the leading frames not yet written
    std::exception_ptr error_;
    bool finishing_ = false;
    bool finished_ = false;
    std::thread thread_;  // last: started once the rest exists
};

}  // namespace varnok
