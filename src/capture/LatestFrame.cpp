#include "capture/LatestFrame.h"

namespace varnok {

std::uint64_t LatestFrame::newPublisher()
{
    std::lock_guard lock(mutex_);
    return ++publisher_;
}

std::uint64_t LatestFrame::publish(std::shared_ptr<const CameraFrame> frame, std::uint64_t publisher)
{
    // The frame it replaces is released outside the lock: releasing is the
    // last holder's work, wherever that frame's pixels came from.
    std::shared_ptr<const CameraFrame> replaced;
    std::lock_guard lock(mutex_);
    if (publisher != publisher_)
        return 0;
    replaced = std::move(newest_.frame);
    newest_.frame = std::move(frame);
    return ++newest_.number;
}

NumberedFrame LatestFrame::newest() const
{
    std::lock_guard lock(mutex_);
    return newest_;
}

}  // namespace varnok
