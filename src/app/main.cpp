#include "host/AutostartCommand.h"
#include "host/CommandLine.h"
#include "host/DBusSleepGuard.h"
#include "browser/EventBrowser.h"
#include "browser/FilePlayer.h"
#include "window/MonitorWindow.h"
#include "host/MqttConnector.h"
#include "window/QtCaptureDialogs.h"
#include "widgets/QtDialogs.h"
#include "host/QtCallPoster.h"
#include "host/QtText.h"
#include "host/QtTimerHost.h"
#include "host/QtTranslations.h"
#include "host/QuitDeadline.h"
#include "host/QuitOnSignal.h"
#include "host/Quitter.h"
#include "host/RememberedOptions.h"
#include "preferences/PreferencesDialog.h"
#include "host/SettingsKeeper.h"
#include "host/SingleInstance.h"
#include "window/X11UserActivity.h"
#include "zones/ZoneEditing.h"
#include "capture/CameraCatalog.h"
#include "capture/ThreadedSource.h"
#include "events/EventIndex.h"
#include "image/FrameMemory.h"
#include "monitor/HookListener.h"
#include "monitor/LogMessages.h"
#include "monitor/WindowTexts.h"
#include "record/RecordersLetGo.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include <unistd.h>

namespace {

std::string homeFolder()
{
    QString home = QDir::homePath();
    if (!home.endsWith(u'/'))
        home += u'/';
    return varnok::toUtf8(home);
}

// Where the activity log files go: $XDG_STATE_HOME/varnok, by default
// ~/.local/state/varnok.
std::filesystem::path stateFolder()
{
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const std::filesystem::path base = state.isEmpty()
                                           ? std::filesystem::path(varnok::toUtf8(QDir::homePath())) / ".local/state"
                                           : std::filesystem::path(state.toStdString());
    return base / "varnok";
}

constexpr int kLogDaysKept = 30;

// From a quit's request to the process's end, whatever the disks do; a
// moment under the three seconds promised, for the process's own teardown.
constexpr auto kQuitBound = std::chrono::milliseconds(2600);
// The parts of it given to the recordings being finished, then to the
// cameras being closed.
constexpr double kRecordingsPart = 0.6;
constexpr double kCamerasPart = 0.8;

// The options are read before the window system is opened, so that --help,
// --version and a mistyped option need no display.
varnok::CommandLine readOptions(int argc, char** argv)
{
    const QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnok"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
    const varnok::CommandLine options = varnok::readCommandLine(parsing);
    if (options.autostart)
        std::exit(varnok::changeAutostart(options, QCoreApplication::applicationFilePath()));
    return options;
}

// A second start for a camera that a running Varnok watches.
int tellAlreadyWatched(varnok::SingleInstance::Claim claim)
{
    if (claim == varnok::SingleInstance::Claim::Shown) {
        std::fprintf(stderr, "varnok: this camera is already watched; that Varnok's window was brought forward\n");
        return 0;
    }
    std::fprintf(stderr, "varnok: this camera is already watched by a Varnok that does not answer\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    varnok::QuitOnSignal::catchFromNowOn();
    varnok::QuitDeadline deadline(kQuitBound);
    varnok::keepFrameMemoryInProcess();
    const varnok::CommandLine options = readOptions(argc, argv);
    // Read before the window system is opened too: the save folder they may
    // name is where a mistyped reserve is found out.
    const varnok::FoundSettings remembered = varnok::findSettings(varnok::settingsPath(), options.fresh);
    varnok::refuseReserveBeyondDisk(options, varnok::saveFolderToUse(options, remembered));
    QApplication app(argc, argv);
    varnok::QuitOnSignal quitOnSignal;
    // The X11 window class comes from the application name, and docks match
    // it to the desktop entry's name to show the icon; the settings and logs
    // are found by fixed folder names, so they do not move with it.
    QApplication::setApplicationName(QStringLiteral(VARNOK_DESKTOP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNOK_DESKTOP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    varnok::loadQtTranslations(app);
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    varnok::QtTimerHost timers;
    varnok::QtCallPoster poster;
    varnok::SystemWallClock clock;
    varnok::QtDialogs dialogs;
    varnok::QtCaptureDialogs captureDialogs;
    const std::string camera = varnok::cameraToOpen(options, remembered);
    varnok::SingleInstance instance(camera);
    if (const auto claim = instance.claim(); claim != varnok::SingleInstance::Claim::Ours)
        return tellAlreadyWatched(claim);
    varnok::CameraCatalog cameras(camera);
    varnok::X11UserActivity activity(varnok::X11UserActivity::applicationDisplay());
    varnok::DBusSleepGuard sleepGuard;
    varnok::ProgramStarter starter;
    varnok::SpawnMessenger messenger(starter);
    varnok::ProgramEventHook hook(starter, "");
    varnok::ActivityLogFile logFile(stateFolder(), clock);
    logFile.removeOlderThan(kLogDaysKept);
    varnok::EventIndex eventIndex(stateFolder() / "events.sqlite");
    int status = 0;
    try {
        varnok::TForm1 form({timers, poster, clock, dialogs, cameras, captureDialogs, activity, messenger, homeFolder(),
                             varnok::kDefaultDiskReserve, &logFile, &starter.notes(), options.unattended,
                             &sleepGuard, &eventIndex});
        varnok::Quitter quitter(form, [&dialogs] { dialogs.closeAll(); });
        const auto quit = [&quitter, &deadline](std::string_view why) {
            deadline.start();
            quitter.request(why);
        };
        quitOnSignal.onSignal = [&quit](int signal) { quit(varnok::signalReason(signal)); };
        varnok::MonitorWindow window(form, quit);
        varnok::HookListener hookListener(form, hook);
        dialogs.showDesktopNotice = [&window](const QString& title, const QString& text) { window.notify(title, text); };
        form.FormCreate();
        varnok::SettingsKeeper settings(remembered, options, form, messenger, hook);
        varnok::MqttConnector mqtt(form, VARNOK_VERSION);
        mqtt.follow(settings.preferences().mqtt);
        varnok::PreferencesDialog preferences(
            [&settings] { return settings.preferences(); },
            [&settings, &mqtt](const varnok::Preferences& chosen) {
                settings.choose(chosen);
                mqtt.follow(chosen.mqtt);
            },
            [&form] { return form.saveFolder(); }, &window);
        preferences.offerMqttPassword(mqtt);
        window.offerPreferences([&preferences] { preferences.showCurrent(); });
        varnok::ZoneKeeper zones(remembered, form);
        varnok::ZoneEditing zoneEditing(
            zones, form.Panel1, [&window](const varnok::GreyPicture* shown) { window.showZonesInPreview(shown); },
            &preferences);
        preferences.offerZones([&zoneEditing] { zoneEditing.edit(); },
                               [&zoneEditing](bool on) { zoneEditing.showInPreview(on); });
        // An embedded player, when there is one, is made by the second argument.
        varnok::EventBrowser events(stateFolder() / "events.sqlite", varnok::embeddedFilePlayer);
        window.offerEventBrowser([&events] { events.showCurrent(); });
        quitter.lastWords = [&settings] { settings.finish(); };
        instance.answer([&form, &window] {
            form.log(varnok::logtext::kShownForAnotherStart);
            window.restoreFromTray();
        });
        window.showFirstTime(options.minimized);
        if (!quitter.requested())
            status = QApplication::exec();
        deadline.start();
        if (!varnok::awaitFinishingRecordings(form, deadline.leftUntil(kRecordingsPart)))
            form.log(varnok::logtext::kRecordingLeftForRepair);
        settings.waitUntilWritten(deadline.leftUntil(kRecordingsPart));
        zones.waitUntilWritten(deadline.leftUntil(kRecordingsPart));
    } catch (const std::exception& error) {
        quitOnSignal.onSignal = [&dialogs](int) { dialogs.closeAll(); };  // its quitter is gone
        logFile.append(error.what());
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    // The broker's link says goodbye and a closed camera lets go of its
    // device on threads of their own: a moment for them, so that the broker
    // and the driver see the end before the process does.
    deadline.start();
    varnok::MqttConnector::waitForGoodbyes(deadline.leftUntil(kCamerasPart));
    varnok::ThreadedSource::waitForCameraThreads(deadline.leftUntil(kCamerasPart));
    // A recording's thread held by a stalled disk must not keep the process,
    // nor meet the statics' destruction: its file waits for the repair.
    if (!varnok::waitForRecordersLetGo(std::chrono::milliseconds(0)))
        ::_exit(status);
    return status;
}
