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
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double typical = sorted[sorted.size() / 2];
    // Gaps far below the typical one are frames that waited in a buffer; the
    // others, jitter and all, average to the camera's pace.
    double sum = 0;
    int counted = 0;
    for (const double gap : gaps) {
        if (gap >= typical / 3) {
            sum += gap;
            ++counted;
        }
    }
    // Cameras keep whole rates; the network's jitter is not one.
    const double rate = sum > 0 ? counted / sum : 0;
    measured_ = rate >= 1 ? std::round(rate) : rate;
    done_ = true;
    arrivals_.clear();
    arrivals_.shrink_to_fit();
}

}  // namespace varnok
