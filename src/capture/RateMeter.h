#pragma once

#include <chrono>
#include <vector>

namespace varnok {

// The rate of a stream that does not say its own, from the arrival times of
// its first frames. Frames that waited in the network's buffers arrive
// together at first: the measure starts after them.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    // Enough frames at the stream's pace, or long enough with at least three.
    static constexpr int kFrames = 12;
    static constexpr std::chrono::milliseconds kLongEnough{2000};

    // One more frame arrived at `when`.
    void arrived(Clock::time_point when);
    // Frames a second once measured; 0 until then, and for a stream whose
    // frames all came at once.
    double framesPerSecond() const { return measured_; }
    bool done() const { return done_; }

private:
    std::vector<Clock::time_point> arrivals_;
    double measured_ = 0;
    bool done_ = false;
};

}  // namespace varnok
