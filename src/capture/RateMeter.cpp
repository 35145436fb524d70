#include "capture/RateMeter.h"

#include <algorithm>
#include <cmath>

namespace varnok {

void RateMeter::arrived(Clock::time_point when)
{
    if (done_)
        return;
    arrivals_.push_back(when);
    const bool enough = arrivals_.size() >= static_cast<std::size_t>(kFrames) ||
                        (arrivals_.size() >= 3 && when - arrivals_.front() >= kLongEnough);
    if (!enough)
        return;
    std::vector<double> gaps;
    for (std::size_t i = 1; i < arrivals_.size(); ++i)
        gaps.push_back(std::chrono::duration<double>(arrivals_[i] - arrivals_[i - 1]).count());
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
    const double median = gaps[gaps.size() / 2];
    // Cameras keep whole rates; the network's jitter is not one.
    const double rate = median > 0 ? 1.0 / median : 0;
    measured_ = rate >= 1 ? std::round(rate) : rate;
    done_ = true;
    arrivals_.clear();
    arrivals_.shrink_to_fit();
}

}  // namespace varnok
