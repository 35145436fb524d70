#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>

namespace varnok {

// Turns SIGTERM (log-out, shutdown, kill), SIGINT (Ctrl+C in a terminal) and
// SIGHUP (a closed terminal, or a service asked to reload) into a call of
// `onSignal` on the window's thread, from whichever event loop
// runs: the main one, or a box's before the main one started. A signal
// caught before then (connecting to the display takes a moment) waits in the
// pipe until an event loop reads it.
class QuitOnSignal : public QObject {
public:
    // Catches the signals from now on, before any Qt object exists: first
    // thing in main, so that no moment of the program's life loses one.
    static void catchFromNowOn();
    // Once the application object exists.
    QuitOnSignal();
    ~QuitOnSignal() override;

    // Given the signal's number.
    std::function<void(int)> onSignal;

private:
    static void caught(int signal);

    static int wakeUp_[2];
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace varnok
