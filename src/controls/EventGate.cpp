/*
 * Holds events back while the gate is closed and replays them when it opens.
 */
#include "controls/EventGate.h"

#include <algorithm>

namespace varnok {

bool EventGate::hold(const Event& event, const TTimer* timer)
{
    if (!closed_)
        return false;
    const bool alreadyKept =
        timer && std::any_of(held_.begin(), held_.end(), [timer](const Held& held) { return held.timer == timer; });
    if (!alreadyKept)
        held_.push_back({event, timer});
    return true;
}

void EventGate::open(const std::function<void(const Event&)>& run)
{
    closed_ = false;
    // The list is moved out first, because a replayed event may close the gate, and hold() then
    // appends to held_ while this loop still runs.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (Held& next : held) {
        if (closed_)
            hold(next.event, next.timer);
        else if (!next.timer || next.timer->enabled())
            run(next.event);
    }
}

}  // namespace varnok
