#include "capture/RateMeter.h"

#include <algorithm>
#include <cmath>

namespace varnok {

void RateMeter::arrived(Clock::time_point when)
{
    if (measured_)
        return;
    if (!first_)
        first_ = when;
    if (when - *first_ > kAtMost)
        return finish(0);
    arrivals_.push_back(when);
    const std::size_t start = paceStart();
    if (arrivals_.size() < start + 3 || when - arrivals_[start] < kSpan)
        return;
    const double span = std::chrono::duration<double>(when - arrivals_[start]).count();
    const double rate = static_cast<double>(arrivals_.size() - 1 - start) / span;
    // Cameras keep whole rates; the network's jitter is not one.
    finish(rate >= 1 ? std::round(rate) : rate);
}

// The first arrival after the cluster that came out of a buffer, and after
// the one that followed it, which may have been on its way for a part of a
// period only.
std::size_t RateMeter::paceStart() const
{
    auto gap = [this](std::size_t i) { return arrivals_[i + 1] - arrivals_[i]; };
    Clock::duration largest{};
    for (std::size_t i = 0; i + 1 < arrivals_.size(); ++i)
        largest = std::max(largest, gap(i));
    std::size_t last = 0;
    while (last + 1 < arrivals_.size() && gap(last) < largest / 10)
        ++last;
    return last + 1;
}

void RateMeter::finish(double measured)
{
    measured_ = measured;
    arrivals_.clear();
    arrivals_.shrink_to_fit();
}

double RateMeter::framesPerSecondOr(double fallback, Clock::time_point now) const
{
    if (measured_)
        return *measured_ > 0 ? *measured_ : fallback;
    return first_ && now - *first_ > kAtMost ? fallback : 0;
}

}  // namespace varnok
