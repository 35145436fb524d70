#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace varnok {

// Ends the event loop on SIGTERM (log-out, shutdown, kill) and SIGINT
// (Ctrl+C in a terminal), so that the program ends as when its window is
// closed: running recordings are completed and the settings written.
class QuitOnSignal : public QObject {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;

private:
    static void caught(int signal);

    static int wakeUp_[2];
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace varnok
