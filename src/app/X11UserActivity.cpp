/*
 * Resets the idle timer over Qt's own X connection, when there is one.
 */
#include "app/X11UserActivity.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace varnok {

void X11UserActivity::pulse()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    XResetScreenSaver(x11->display());
    // Xlib queues requests; the flush sends this one now.
    XFlush(x11->display());
}

}  // namespace varnok
