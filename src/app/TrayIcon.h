#pragma once

#include "controls/TrayClickFilter.h"

#include <QElapsedTimer>
#include <QSystemTrayIcon>

#include <functional>

namespace varnok {

// The icon in the desktop's notification area, no menu: a double click with
// any button restores the window, a single click does nothing.
class TrayIcon {
public:
    TrayIcon(const QIcon& picture, std::function<void()> restore);

    // False on a desktop without a notification area (no icon can be shown).
    static bool desktopHasTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void setToolTip(const QString& tip) { icon_.setToolTip(tip); }
    void notify(const QString& title, const QString& text) { icon_.showMessage(title, text); }

private:
    void clicked(QSystemTrayIcon::ActivationReason reason);

    QSystemTrayIcon icon_;
    std::function<void()> restore_;
    TrayClickFilter clicks_;
    QElapsedTimer sinceStart_;
};

}  // namespace varnok
