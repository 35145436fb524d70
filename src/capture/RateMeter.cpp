#include "capture/RateMeter.h"

#include <algorithm>
#include <cmath>

namespace varnok {
namespace {

// Far below the largest gap: frames that came together out of a buffer.
bool together(double gap, double largest)
{
    return gap < largest / 10;
}

}  // namespace

void RateMeter::arrived(Clock::time_point when)
{
    if (done_)
        return;
    arrivals_.push_back(when);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < arrivals_.size(); ++i)
        gaps.push_back(std::chrono::duration<double>(arrivals_[i] - arrivals_[i - 1]).count());
    const double largest = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    std::vector<double> paced;
    for (const double gap : gaps)
        if (!together(gap, largest))
            paced.push_back(gap);
    const bool enough = paced.size() + 1 >= static_cast<std::size_t>(kFrames) ||
                        (paced.size() >= 2 && when - arrivals_.front() >= kLongEnough);
    if (!enough)
        return;
    std::nth_element(paced.begin(), paced.begin() + static_cast<std::ptrdiff_t>(paced.size() / 2), paced.end());
    const double typical = paced[paced.size() / 2];
    // The frames that came together at first waited in a buffer: the stream's
    // own time starts with the last of them. From there on a frame late by
    // jitter makes the next one early, so the span keeps the pace.
    std::size_t first = 0;
    while (first < gaps.size() && gaps[first] < typical / 3)
        ++first;
    const double span = std::chrono::duration<double>(arrivals_.back() - arrivals_[first]).count();
    const double rate = span > 0 ? static_cast<double>(arrivals_.size() - 1 - first) / span : 0;
    // Cameras keep whole rates; the network's jitter is not one.
    measured_ = rate >= 1 ? std::round(rate) : rate;
    done_ = true;
    arrivals_.clear();
    arrivals_.shrink_to_fit();
}

}  // namespace varnok
