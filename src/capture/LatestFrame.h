#pragma once

#include "capture/FrameSource.h"
#include "image/Frame24.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace varnok {

// The hand-over between a reader thread and the UI thread: only the newest
// frame is kept, numbered from 1 in order of arrival. Thread-safe.
class LatestFrame {
public:
    using Numbered = NumberedFrame;

    void publish(std::shared_ptr<const CameraFrame> frame);
    // The reader delivers nothing for now; waiters return at once.
    void end();
    // The reader delivers again; numbers go on from where they were.
    void resume();

    Numbered newest() const;
    // The newest frame once its number is above `after`; an empty result when
    // none arrives within the timeout or the reader has ended for now.
    Numbered waitNewer(std::uint64_t after, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    Numbered newest_;
    bool ended_ = false;
};

}  // namespace varnok
