#include "capture/LatestFrame.h"

namespace varnok {

void LatestFrame::publish(std::shared_ptr<const CameraFrame> frame)
{
    // The frame it replaces is released outside the lock: releasing is the
    // last holder's work, wherever that frame's pixels came from.
    std::shared_ptr<const CameraFrame> replaced;
    std::lock_guard lock(mutex_);
    replaced = std::move(newest_.frame);
    newest_.frame = std::move(frame);
    ++newest_.number;
}

NumberedFrame LatestFrame::newest() const
{
    std::lock_guard lock(mutex_);
    return newest_;
}

}  // namespace varnok
