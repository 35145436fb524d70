#pragma once

#include "monitor/TForm1.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>

namespace varnok {

// Tells systemd how the service does (sd_notify): ready once the camera
// delivers frames or its first retry is due; its state in the window's
// words whenever it changes; and, when a watchdog is asked for, a sign of
// life at half its period, but only while frames keep coming or a camera is
// being waited for, so that a hung monitor is restarted and one waiting for
// an unplugged camera is not. Says nothing without a service manager.
// Window's thread only: the signs come from its event loop, so a window's
// thread that hangs sends none.
class ServiceManager : public QObject {
public:
    explicit ServiceManager(const TForm1& form);

    // Around a reread of the settings (SIGHUP).
    void reloading();
    void reloaded();
    // For a program about to end.
    void stopping();

private:
    void look();
    void keepAlive();
    void tell(const std::string& state);

    const TForm1& form_;
    QTimer look_;
    QTimer watchdog_;
    bool ready_ = false;
    std::string stateTold_;
    std::uint64_t framesAtLastSign_ = 0;
};

}  // namespace varnok
