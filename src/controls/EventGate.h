#pragma once

#include "controls/TTimer.h"

#include <functional>
#include <vector>

namespace varnok {

// Keeps the window's events out of a piece of work that spans many turns of
// the event loop and must not be interleaved with anything (a clip being
// recorded), and lets them through once it is over, as if the thread had
// been busy all along: each timer's elapses once, and only while the timer is
// still enabled; every other event in the order it came.
class EventGate {
public:
    using Event = std::function<void()>;

    bool closed() const { return closed_; }
    void close() { closed_ = true; }
    // While closed, keeps the event and returns true. Elapses of one timer
    // are kept once.
    bool hold(const Event& event, const TTimer* timer = nullptr);
    // Opens and passes the kept events to `run` in the order they came. When
    // one of them closes the gate again, the rest stay kept.
    void open(const std::function<void(const Event&)>& run);

private:
    struct Held {
        Event event;
        const TTimer* timer;  // null for events that are no elapse
    };

    bool closed_ = false;
    std::vector<Held> held_;
};

}  // namespace varnok
