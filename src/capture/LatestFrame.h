#pragma once

#include "image/NumberedFrame.h"

#include <memory>
#include <mutex>

namespace varnok {

// The hand-over between a reader thread and the others: only the newest
// frame is kept, numbered from 1 in order of arrival. Thread-safe.
class LatestFrame {
public:
    void publish(std::shared_ptr<const CameraFrame> frame);
    NumberedFrame newest() const;

private:
    mutable std::mutex mutex_;
    NumberedFrame newest_;
};

}  // namespace varnok
