#pragma once

#include <functional>
#include <string>

namespace varnok {

// Keeps the computer from going to sleep while the monitor watches; the
// screen may still blank and lock. It belongs to the window's thread: hold
// and release are called there and return at once, without waiting for the
// system, and a failure found later is told on that thread too. Whoever
// made it keeps it alive until the window is gone; the window releases it
// before it goes.
class SleepGuard {
public:
    // Why the computer may sleep all the same, for the log.
    using Failed = std::function<void(const std::string& reason)>;

    virtual ~SleepGuard() = default;
    // Asks that the computer stay awake until release. `failed` is called at
    // most once for this hold, never after release. A hold while one is held
    // or being asked for does nothing.
    virtual void hold(Failed failed) = 0;
    // The computer may sleep again; an ask still under way is given up.
    virtual void release() = 0;
};

}  // namespace varnok
