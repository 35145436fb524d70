#pragma once

#include "controls/TimerHost.h"

namespace varnok {

// Window timers over QTimer. Qt delivers periods missed while the thread was
// busy as one timeout and runs timers inside modal loops, as the monitor
// expects.
class QtTimerHost : public TimerHost {
public:
    std::unique_ptr<Slot> createSlot(std::function<void()> onElapsed) override;
};

}  // namespace varnok
