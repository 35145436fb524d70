#pragma once

#include "monitor/UserActivity.h"

namespace varnok {

// On an X11 desktop, resets the screen saver's idle timer; elsewhere (Wayland,
// off screen) a pulse does nothing.
class X11UserActivity : public UserActivity {
public:
    void pulse() override;
};

}  // namespace varnok
