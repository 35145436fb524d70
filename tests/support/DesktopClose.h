#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace varnok::test {

// What a window manager sends when the user closes a window with its title
// bar's button: WM_DELETE_WINDOW. For a virtual desktop without one.
inline bool closeAsTheDesktopDoes(const std::string& display, unsigned long window)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (!connection)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(connection);
    return sent;
}

}  // namespace varnok::test
