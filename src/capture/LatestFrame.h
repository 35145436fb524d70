#pragma once

#include "image/NumberedFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace varnok {

// The hand-over between a camera's reader threads and the others: only the
// newest frame is kept, numbered from 1 in order of arrival. One reader
// publishes at a time; a reader that was replaced (the camera reopened at
// another size) may still be finishing its last read, and what it publishes
// then is dropped. Thread-safe.
class LatestFrame {
public:
    // The reader that publishes from now on.
    std::uint64_t newPublisher();
    // The number the frame got; 0 when it was dropped.
    std::uint64_t publish(std::shared_ptr<const CameraFrame> frame, std::uint64_t publisher);
    NumberedFrame newest() const;

private:
    mutable std::mutex mutex_;
    NumberedFrame newest_;
    std::uint64_t publisher_ = 0;
};

}  // namespace varnok
