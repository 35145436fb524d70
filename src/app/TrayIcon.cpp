/*
 * Restores the window on a double click: each activation is translated into a button, stamped with
 * the milliseconds since construction and given to the click filter, which decides whether it
 * completes a double click.
 */
#include "app/TrayIcon.h"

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
    default:
        return TrayClick::Left;
    }
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& picture, std::function<void()> restore)
    : icon_(picture), restore_(std::move(restore)), clicks_(QApplication::doubleClickInterval())
{
    // Started before the signal is connected, since elapsed() is undefined on a timer that was
    // never started.
    sinceStart_.start();
    QObject::connect(&icon_, &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason reason) { clicked(reason); });
    icon_.show();
}

void TrayIcon::clicked(QSystemTrayIcon::ActivationReason reason)
{
    if (clicks_.isDoubleClick(toClick(reason), sinceStart_.elapsed()))
        restore_();
}

}  // namespace varnok
