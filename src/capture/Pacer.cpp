#include "capture/Pacer.h"

#include <algorithm>
#include <thread>

namespace varnok {

bool Pacer::sleepUntil(std::chrono::microseconds sinceStart, const std::atomic<bool>& stop)
{
    using namespace std::chrono;
    // Longer than a frame of any stream worth pacing: one sleep a frame.
    constexpr auto kStep = milliseconds(100);
    if (!started_) {
        start_ = steady_clock::now();
        started_ = true;
    }
    const auto due = start_ + sinceStart;
    for (auto now = steady_clock::now(); now < due; now = steady_clock::now()) {
        if (stop)
            return false;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(due - now, kStep));
    }
    return !stop;
}

}  // namespace varnok
