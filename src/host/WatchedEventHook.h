#pragma once

#include "alert/EventHook.h"

#include <functional>

namespace varnok {

// Passes every event on to the user's hook, and shows it to the window on
// the way (for the notification area). All on the window's thread.
class WatchedEventHook : public EventHook {
public:
    explicit WatchedEventHook(EventHook& next) : next_(next) {}

    std::optional<StartFailure> tell(const std::vector<std::string>& event) override
    {
        if (watcher)
            watcher(event);
        return next_.tell(event);
    }

    std::function<void(const std::vector<std::string>&)> watcher;

private:
    EventHook& next_;
};

}  // namespace varnok
