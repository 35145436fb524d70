#pragma once

#include <functional>
#include <memory>

namespace varnok {

// Where timer periods come from: QTimer in the program, a virtual clock in
// tests. All calls and all elapse callbacks happen on the UI thread.
class TimerHost {
public:
    class Slot {
    public:
        virtual ~Slot() = default;
        // Starts a full new period of intervalMs, replacing any running one.
        // Elapses then repeat every intervalMs until stop(); periods missed
        // while the thread was busy are delivered as one elapse.
        virtual void start(int intervalMs) = 0;
        virtual void stop() = 0;
    };

    virtual ~TimerHost() = default;
    virtual std::unique_ptr<Slot> createSlot(std::function<void()> onElapsed) = 0;
};

}  // namespace varnok
