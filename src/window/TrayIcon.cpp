/*
 * Shows the notification area icon with its menu and turns clicks into a restore of the window.
 * Activations go through toClick() and, with the time since the start, to clicks_, which decides
 * whether they make a double click. lookForTray() has to be called repeatedly: it compares the
 * area's presence with the last known state and reports each difference once.
 */
#include "window/TrayIcon.h"

#include <QApplication>

namespace varnok {
namespace {

TrayClick toClick(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return TrayClick::LeftDouble;
    case QSystemTrayIcon::MiddleClick:
        return TrayClick::Middle;
    case QSystemTrayIcon::Context:
        return TrayClick::Right;
    // A plain single click, Trigger, ends up here, as does an unknown reason.
    default:
        return TrayClick::Left;
    }
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& picture, std::function<void()> restore, std::function<void()> quit)
    : icon_(picture), restore_(std::move(restore)), clicks_(QApplication::doubleClickInterval())
{
    sinceStart_.start();
    menu_.addAction(QStringLiteral("顯示視窗"), [this] { restore_(); });
    // Kept so that addMenuEntry() can insert before it and the quit entry stays last.
    quit_ = menu_.addAction(QStringLiteral("結束 Varnok"), std::move(quit));
    icon_.setContextMenu(&menu_);
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) { clicked(reason); });
    icon_.show();
    trayFound_ = desktopHasTray();
}

void TrayIcon::addMenuEntry(const QString& text, std::function<void()> chosen)
{
    auto* entry = new QAction(text, &menu_);
    QObject::connect(entry, &QAction::triggered, std::move(chosen));
    menu_.insertAction(quit_, entry);
}

bool TrayIcon::lookForTray()
{
    if (desktopHasTray() == trayFound_)
        return false;
    trayFound_ = !trayFound_;
    // Shown again, the icon goes into the notification area that is there now.
    if (trayFound_) {
        icon_.hide();
        icon_.show();
    }
    return true;
}

void TrayIcon::clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (clicks_.isDoubleClick(toClick(reason), sinceStart_.elapsed()))
        restore_();
}

}  // namespace varnok
