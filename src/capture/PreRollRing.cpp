#include "capture/PreRollRing.h"

#include <cmath>

namespace varnok {

void PreRollRing::keep(int seconds, double framesPerSecond)
{
    const bool on = seconds > 0 && framesPerSecond > 0;
    const int ticks = on ? static_cast<int>(std::lround(seconds * framesPerSecond)) : 0;
    const Time period = on ? Time(std::llround(1e6 / framesPerSecond)) : Time{};
    std::vector<Kept> released;
    std::lock_guard lock(mutex_);
    if (ticks == ticks_ && period == period_)
        return;  // the frames kept so far serve as they are
    ticks_ = ticks;
    period_ = period;
    released.swap(slots_);
    // Two more than the ticks: the frame at the change, and the one
    // before the oldest tick that may stand for it.
    slots_.resize(on ? static_cast<std::size_t>(ticks) + 2 : 0);
    clear();
    started_ = false;
    keeping_ = on;
}

void PreRollRing::offer(const std::shared_ptr<const CameraFrame>& frame, std::uint64_t number, Time time)
{
    if (!keeping_.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<const CameraFrame> replaced;  // released outside the lock
    std::lock_guard lock(mutex_);
    if (slots_.empty())
        return;
    if (count_ > 0 && slots_[(oldest_ + count_ - 1) % slots_.size()].frame->size() != frame->size())
        clear();
    newestNumber_ = number;
    newestTime_ = time;
    if (!due(time))
        return;
    if (count_ == slots_.size())
        oldest_ = (oldest_ + 1) % slots_.size();
    else
        ++count_;
    Kept& slot = slots_[(oldest_ + count_ - 1) % slots_.size()];
    replaced = std::move(slot.frame);
    slot = {frame->withoutBitmap(), number, time};
}

// One frame per tick of the kept rate, the ticks following the first frame
// kept. A frame a little early for its tick (a camera's jitter) still
// counts; after a gap longer than a tick the ticks start again from the
// frame that ends it.
bool PreRollRing::due(Time time)
{
    if (!started_ || time >= nextDue_ + period_) {
        started_ = true;
        nextDue_ = time + period_;
        return true;
    }
    if (time + period_ / 4 < nextDue_)
        return false;
    nextDue_ += period_;
    return true;
}

std::vector<NumberedFrame> PreRollRing::take()
{
    std::vector<NumberedFrame> taken;
    std::lock_guard lock(mutex_);
    taken.reserve(static_cast<std::size_t>(ticks_));
    // Kept frames are in order of time: each tick's frame is found by
    // walking on from the previous tick's.
    std::size_t next = 0;
    const Kept* found = nullptr;
    for (int tick = ticks_; tick >= 1; --tick) {
        const Time until = newestTime_ - tick * period_ + period_ / 4;
        for (; next < count_; ++next) {
            const Kept& kept = slots_[(oldest_ + next) % slots_.size()];
            if (kept.time > until || kept.number >= newestNumber_)
                break;
            found = &kept;
        }
        if (found)
            taken.push_back({found->frame, found->number});
    }
    clear();
    return taken;
}

std::size_t PreRollRing::size() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

void PreRollRing::clear()
{
    for (Kept& slot : slots_)
        slot.frame.reset();
    oldest_ = 0;
    count_ = 0;
}

}  // namespace varnok
