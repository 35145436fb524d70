/*
 * Restarts the X11 screen saver's idle count over a borrowed connection, flushing at once because
 * Xlib would otherwise just queue the request.
 */
#include "window/X11UserActivity.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace varnok {

Display* X11UserActivity::applicationDisplay()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

void X11UserActivity::pulse()
{
    if (!display_)
        return;
    XResetScreenSaver(display_);
    XFlush(display_);
}

}  // namespace varnok
