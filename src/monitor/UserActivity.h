#pragma once

namespace varnok {

// Tells the desktop that someone is active, so that the screen saver does
// not blank the monitor while it reacts to motion. Injects no input.
class UserActivity {
public:
    virtual ~UserActivity() = default;
    virtual void pulse() = 0;
};

}  // namespace varnok
