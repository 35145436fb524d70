#pragma once

#include <chrono>
#include <optional>
#include <vector>

namespace varnok {

// The rate of a stream that does not say its own, from the times its first
// frames were taken (where the camera stamps them) or arrived. Frames that
// waited in a buffer arrive together at first, and the one after them may
// come a part of a period later: the measure starts after those, and spans
// long enough for the jitter of single frames to wash out.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::milliseconds kSpan{2000};
    // A stream that settles into no pace by then keeps the fallback.
    static constexpr std::chrono::milliseconds kAtMost{10000};

    // One more frame, taken or arrived at `when`.
    void arrived(Clock::time_point when);
    // Frames a second once measured, or `fallback` for a stream that gave no
    // pace to measure; 0 while it is being measured.
    double framesPerSecondOr(double fallback, Clock::time_point now) const;

private:
    std::size_t paceStart() const;
    void finish(double measured);

    std::vector<Clock::time_point> arrivals_;
    std::optional<Clock::time_point> first_;
    std::optional<double> measured_;
};

}  // namespace varnok
