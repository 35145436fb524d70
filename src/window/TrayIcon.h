#pragma once

#include "controls/TrayClickFilter.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QSystemTrayIcon>

#include <functional>

namespace varnok {

// The icon in the desktop's notification area: a double click with the left
// or middle button restores the window, a single click does nothing; its
// menu shows the window or ends the program. A notification area that
// appears after the program started (a tray host starting late at log-in)
// gets the icon when looked for with lookForTray().
class TrayIcon {
public:
    TrayIcon(const QIcon& picture, std::function<void()> restore, std::function<void()> quit);

    // Whether the desktop has a notification area now.
    static bool desktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    // True when a notification area came or went since the last call; the
    // icon is put into one that came.
    bool lookForTray();
    bool shown() const { return trayFound_; }

    void setToolTip(const QString& tip) { icon_.setToolTip(tip); }
    void notify(const QString& title, const QString& text) { icon_.showMessage(title, text); }
    // A menu entry above the one that ends the program.
    void addMenuEntry(const QString& text, std::function<void()> chosen);

private:
    void clicked(QSystemTrayIcon::ActivationReason reason);

    QMenu menu_;
    QAction* quit_ = nullptr;
    QSystemTrayIcon icon_;
    std::function<void()> restore_;
    TrayClickFilter clicks_;
    QElapsedTimer sinceStart_;
    bool trayFound_ = false;
};

}  // namespace varnok
