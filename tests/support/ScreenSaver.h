#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <string>

namespace varnok::test {

// An X server's screen saver, seen and set from a connection of the test's own.
class ScreenSaver {
public:
    explicit ScreenSaver(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
    ~ScreenSaver()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;

    // Null when the server could not be reached.
    Display* display() const { return display_; }
    // As `xset s SECONDS`: the saver comes on after that long without input.
    void comeOnAfter(int seconds)
    {
        XSetScreenSaver(display_, seconds, 0, DefaultBlanking, DefaultExposures);
        XSync(display_, False);
    }
    // As a key press would: the saver goes off and its timeout starts afresh.
    void reset()
    {
        XResetScreenSaver(display_);
        XSync(display_, False);
    }
    bool on() const
    {
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info);
        return info.state == ScreenSaverOn;
    }

private:
    Display* display_;
};

}  // namespace varnok::test
