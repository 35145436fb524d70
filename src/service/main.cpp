/*
 * Runs the camera monitor as a service, with its form hidden and its log lines passed to the
 * journal. main() claims the camera first; only the start that gets it builds the MonitorHost,
 * ties the log, the signals and the answer to later starts to it, and enters the event loop. While
 * that runs, signals arrive in follow(). An exception on the way is logged and ends the program
 * with status 1.
 */
#include "host/JournalLines.h"
#include "host/LoggedDialogs.h"
#include "host/MonitorHost.h"
#include "host/QuitOnSignal.h"
#include "host/RememberedOptions.h"
#include "host/ServiceManager.h"
#include "host/SingleInstance.h"
#include "host/Startup.h"
#include "monitor/LogMessages.h"

#include <QCoreApplication>

#include <csignal>
#include <exception>
#include <string>

namespace {

using varnok::JournalLines;
using varnok::SingleInstance;

// A later start for a camera already watched: one line, and the end.
int tellAlreadyWatched(JournalLines& journal, SingleInstance::Claim claim)
{
    journal.expect(JournalLines::Priority::Error);
    journal.textAppended("varnokd: " + std::string(claim == SingleInstance::Claim::Unanswered
                                                       ? varnok::logtext::kWatchedByUnanswering
                                                       : varnok::logtext::kWatchedByWindow));
    return 1;
}

// SIGHUP reloads in place, between the two notices to the service manager, and the service goes
// on. Any other signal announces the stop before the host is asked to quit.
void follow(int signal, varnok::MonitorHost& host, varnok::ServiceManager& manager)
{
    if (signal == SIGHUP) {
        manager.reloading();
        host.reload();
        manager.reloaded();
        return;
    }
    manager.stopping();
    host.quit(varnok::signalReason(signal));
}

}  // namespace

int main(int argc, char** argv)
{
    varnok::Startup startup(argc, argv, varnok::Startup::Program::Service, VARNOK_VERSION);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnokd"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
    varnok::QuitOnSignal caught;
    JournalLines journal;
    varnok::LoggedDialogs faces(journal);
    SingleInstance instance(varnok::cameraToOpen(startup.options, startup.remembered), SingleInstance::Holder::Service);
    // Settled before the host is built, so a start that comes too late leaves without making one.
    if (const auto claim = instance.claim(); claim != SingleInstance::Claim::Ours)
        return tellAlreadyWatched(journal, claim);
    int status = 0;
    try {
        varnok::MonitorHost host(startup, {faces, faces, faces});
        // Connected ahead of begin(), so that what is logged from there on reaches the journal.
        host.form.Memo1.setObserver(&journal);
        faces.log = [&host](std::string_view line) { host.form.log(line); };
        varnok::ServiceManager manager(host.form);
        caught.onSignal = [&host, &manager](int signal) { follow(signal, host, manager); };
        instance.answer([&host] { host.form.log(varnok::logtext::kWindowRefusedByService); });
        host.begin();
        // Nobody sees the form: nothing is drawn, and what goes wrong is told
        // in the log.
        host.form.runEvent([&host] {
            host.form.setWindowHidden(true);
            host.form.FormShow();
        });
        status = host.run();
        // The handler holds references to host and manager but lives longer than both, so it is
        // emptied before they go out of scope.
        caught.onSignal = {};
    } catch (const std::exception& error) {
        // Unwinding has already destroyed host and manager here, so the handler that refers to
        // them goes first.
        caught.onSignal = {};
        varnok::logStartFailure(startup, error.what());
        journal.expect(JournalLines::Priority::Error);
        journal.textAppended(error.what());
        status = 1;
    }
    return startup.end(status);
}
