#pragma once

#include "controls/TimerHost.h"

#include <functional>
#include <memory>

namespace varnok {

// A window timer with the form library's rules: enabling an enabled timer or
// setting the interval it already has changes nothing and keeps the running
// period; enabling a disabled timer or giving an enabled timer another
// interval starts a full new period. An interval of 0 never elapses. A timer
// with no handler bound elapses without effect.
class TTimer {
public:
    TTimer(TimerHost& host, int intervalMs, bool enabled, std::function<void()> onElapsed);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int interval() const { return interval_; }
    void setInterval(int intervalMs);

private:
    void restart();

    int interval_;
    bool enabled_;
    std::unique_ptr<TimerHost::Slot> slot_;
};

}  // namespace varnok
