/* A notification area for tests, as a desktop's panel provides one on X11:
 * it takes the screen's system-tray selection, announces itself to the
 * clients as a tray manager does, and prints "dock WINDOW" for each icon that
 * asks to be docked. It embeds nothing; it runs until killed. */
#include <X11/Xlib.h>

#include <stdio.h>

enum { kRequestDock = 0 };

int main(void)
{
    Display* display = XOpenDisplay(NULL);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const Window tray = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    char name[32];
    snprintf(name, sizeof name, "_NET_SYSTEM_TRAY_S%d", screen);
    const Atom selection = XInternAtom(display, name, False);
    const Atom opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    XSetSelectionOwner(display, selection, tray, CurrentTime);
    if (XGetSelectionOwner(display, selection) != tray)
        return 2;

    XClientMessageEvent manager = {0};
    manager.type = ClientMessage;
    manager.window = root;
    manager.message_type = XInternAtom(display, "MANAGER", False);
    manager.format = 32;
    manager.data.l[0] = CurrentTime;
    manager.data.l[1] = (long)selection;
    manager.data.l[2] = (long)tray;
    XSendEvent(display, root, False, StructureNotifyMask, (XEvent*)&manager);
    XFlush(display);
    printf("ready\n");
    fflush(stdout);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == opcode &&
            event.xclient.data.l[1] == kRequestDock) {
            printf("dock %lu\n", (unsigned long)event.xclient.data.l[2]);
            fflush(stdout);
        }
    }
}
