#include "capture/PreRollRing.h"

#include <algorithm>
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
    // before the oldest tick that stands for it.
    slots_.resize(on ? static_cast<std::size_t>(ticks) + 2 : 0);
    clear();
    started_ = false;
    keeping_ = on;
}

void PreRollRing::offer(const std::shared_ptr<const CameraFrame>& frame, std::uint64_t number, Time time)
{
    if (!keeping_.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(mutex_);
    if (slots_.empty())
        return;
    if (count_ > 0 && slot(count_ - 1).frame->size() != frame->size())
        clear();
    newestNumber_ = number;
    newestTime_ = time;
    if (!due(time, periodFor(*frame)))
        return;
    if (count_ == slots_.size())
        oldest_ = (oldest_ + 1) % slots_.size();
    else
        ++count_;
    slot(count_ - 1) = {frame->withoutBitmap(), number, time};
    dropUnneeded(time);
}

// One frame per tick of the kept period, the ticks following the first
// frame kept. A frame a little early for its tick (a camera's jitter) still
// counts; after a gap longer than a tick the ticks start again from the
// frame that ends it.
bool PreRollRing::due(Time time, Time period)
{
    if (!started_ || time >= nextDue_ + period) {
        started_ = true;
        nextDue_ = time + period;
        return true;
    }
    if (time + period / 4 < nextDue_)
        return false;
    nextDue_ += period;
    return true;
}

// The kept rate, or a lower one where frames that large would take more
// than the bytes a second allow.
PreRollRing::Time PreRollRing::periodFor(const CameraFrame& frame) const
{
    const auto least = Time(static_cast<std::int64_t>(1e6 * static_cast<double>(frame.deliveredBytes()) /
                                                       static_cast<double>(kBytesPerSecond)));
    return std::max(period_, least);
}

// At a lower rate the slots reach back further than the ticks: frames older
// than the one standing for the oldest tick go, so that the bytes held stay
// within their bound.
void PreRollRing::dropUnneeded(Time newest)
{
    const Time oldestTick = newest - ticks_ * period_ + period_ / 4;
    while (count_ >= 2 && slot(1).time <= oldestTick) {
        slot(0).frame.reset();
        oldest_ = (oldest_ + 1) % slots_.size();
        --count_;
    }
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
            const Kept& kept = slot(next);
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
    for (Kept& kept : slots_)
        kept.frame.reset();
    oldest_ = 0;
    count_ = 0;
}

}  // namespace varnok
