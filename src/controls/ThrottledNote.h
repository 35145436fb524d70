#pragma once

#include "controls/TimerHost.h"

#include <functional>
#include <memory>

namespace varnok {

// Tells of something that may happen several times a second at most once a
// period: the first time at once, the times after it within the period only
// counted, and their number told when the period ends, so that a log line
// stands for each of them without a line each. Used on the timers' thread.
class ThrottledNote {
public:
    // `tell` receives how many times it happened since the last telling
    // without being told: 0 for a first time.
    ThrottledNote(TimerHost& timers, int periodMs, std::function<void(int leftOut)> tell);

    void happened();

private:
    void periodEnded();

    std::function<void(int)> tell_;
    int periodMs_;
    int leftOut_ = 0;
    bool quiet_ = false;  // told within the current period
    std::unique_ptr<TimerHost::Slot> period_;
};

}  // namespace varnok
