#include "host/QuitOnSignal.h"

#include "host/QuitDeadline.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnok {

int QuitOnSignal::wakeUp_[2] = {-1, -1};

void QuitOnSignal::catchFromNowOn()
{
    if (wakeUp_[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp_) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

QuitOnSignal::QuitOnSignal()
{
    catchFromNowOn();
    if (wakeUp_[0] < 0)
        return;
    notifier_ = new QSocketNotifier(wakeUp_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char signal = 0;
        if (::read(wakeUp_[1], &signal, 1) != 1)
            return;
        if (onSignal)
            onSignal(signal);
        else
            QCoreApplication::quit();
    });
}

QuitOnSignal::~QuitOnSignal()
{
    if (wakeUp_[0] < 0)
        return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    ::close(wakeUp_[0]);
    ::close(wakeUp_[1]);
    wakeUp_[0] = wakeUp_[1] = -1;
}

// Only a write is safe in a signal handler; the event loop does the rest,
// and the deadline ends the program should the window's thread not come to
// it. A service asked to reload goes on, so a hang-up starts no deadline.
void QuitOnSignal::caught(int signal)
{
    const char byte = static_cast<char>(signal);
    (void)!::write(wakeUp_[0], &byte, 1);
    if (signal != SIGHUP)
        QuitDeadline::startFromSignal();
}

}  // namespace varnok
