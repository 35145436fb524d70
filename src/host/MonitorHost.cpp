/*
 * Builds the monitor's services around the form, runs the event loop and winds down within a
 * deadline. begin() must come before reload() and run(), which use the settings and zones it
 * creates.
 */
#include "host/MonitorHost.h"

#include "host/RememberedOptions.h"
#include "monitor/LogMessages.h"

#include <QCoreApplication>

namespace varnok {
namespace {

constexpr int kLogDaysKept = 30;
// The part of the quit's deadline given to the recordings being finished
// and the settings written.
constexpr double kRecordingsPart = 0.6;

ActivityLogFile oldLinesRemoved(ActivityLogFile file)
{
    file.removeOlderThan(kLogDaysKept);
    return file;
}

}  // namespace

// Members are built in the header's order, not this list's, so a service the form is handed
// belongs above it there. The startup is kept by reference and must outlive the host.
MonitorHost::MonitorHost(Startup& startup, ProgramFaces faces)
    : cameras(cameraToOpen(startup.options, startup.remembered)),
      logFile(oldLinesRemoved(ActivityLogFile(startup.folders.state, clock))),
      eventIndex(startup.folders.state / "events.sqlite"),
      form({timers, poster, clock, faces.dialogs, cameras, faces.captureDialogs, faces.activity, messenger,
            startup.folders.defaultSaveFolder, kDefaultDiskReserve, &logFile, &starter.notes(),
            startup.options.unattended, &sleepGuard, &eventIndex}),
      quitter(form, std::move(faces.closeAll)),
      startup_(startup)
{
}

void MonitorHost::begin()
{
    form.FormCreate();
    settings.emplace(startup_.remembered, startup_.options, form, messenger, hook);
    mqtt.emplace(form, QCoreApplication::applicationVersion().toStdString());
    mqtt->follow(settings->preferences().mqtt);
    settings->followMqtt = [this](const MqttChoice& chosen) { mqtt->follow(chosen); };
    zones.emplace(startup_.remembered, form);
    quitter.lastWords = [this] { settings->finish(); };
}

void MonitorHost::reload()
{
    settings->reload();
}

void MonitorHost::quit(std::string_view why)
{
    // Started before the request, so that the time the quitting itself takes counts too.
    startup_.deadline.start();
    quitter.request(why);
}

int MonitorHost::run()
{
    // A quit asked before the loop runs would be lost on exec(), which would then wait for
    // another.
    const int status = quitter.requested() ? 0 : QCoreApplication::exec();
    QuitDeadline& deadline = startup_.deadline;
    deadline.start();
    // All three waits are measured to the same part of the deadline, so time spent on the
    // recordings is no longer there for the settings and zones.
    if (!awaitFinishingRecordings(form, deadline.leftUntil(kRecordingsPart)))
        form.log(logtext::kRecordingLeftForRepair);
    settings->waitUntilWritten(deadline.leftUntil(kRecordingsPart));
    zones->waitUntilWritten(deadline.leftUntil(kRecordingsPart));
    return status;
}

void logStartFailure(const Startup& startup, std::string_view reason)
{
    const SystemWallClock clock;
    ActivityLogFile(startup.folders.state, clock).append(reason);
}

}  // namespace varnok
