#include "capture/LatestFrame.h"

namespace varnok {

void LatestFrame::publish(std::shared_ptr<const CameraFrame> frame)
{
    {
        std::lock_guard lock(mutex_);
        newest_.frame = std::move(frame);
        ++newest_.number;
    }
    arrived_.notify_all();
}

void LatestFrame::end()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    arrived_.notify_all();
}

void LatestFrame::resume()
{
    std::lock_guard lock(mutex_);
    ended_ = false;
}

LatestFrame::Numbered LatestFrame::newest() const
{
    std::lock_guard lock(mutex_);
    return newest_;
}

LatestFrame::Numbered LatestFrame::waitNewer(std::uint64_t after, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    const bool fresh = arrived_.wait_for(lock, timeout, [&] { return newest_.number > after || ended_; });
    if (!fresh || newest_.number <= after)
        return {};
    return newest_;
}

}  // namespace varnok
