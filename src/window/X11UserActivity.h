#pragma once

#include "monitor/UserActivity.h"

struct _XDisplay;

namespace varnok {

// On an X11 desktop, resets the screen saver's idle timer; elsewhere (Wayland,
// off screen) a pulse does nothing. The display connection is borrowed and
// used on the thread that owns it.
class X11UserActivity : public UserActivity {
public:
    // The application's own connection when it runs on X11; null elsewhere.
    static _XDisplay* applicationDisplay();

    explicit X11UserActivity(_XDisplay* display) : display_(display) {}
    void pulse() override;

private:
    _XDisplay* display_;
};

}  // namespace varnok
