#include "app/Autostart.h"
#include "app/CommandLine.h"
#include "app/MonitorWindow.h"
#include "app/QtCaptureDialogs.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/QtTimerHost.h"
#include "app/QtTranslations.h"
#include "app/QuitOnSignal.h"
#include "app/SettingsKeeper.h"
#include "app/WatchedEventHook.h"
#include "app/X11UserActivity.h"
#include "capture/CameraCatalog.h"
#include "capture/ThreadedSource.h"
#include "image/FrameMemory.h"
#include "monitor/WindowTexts.h"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>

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

// Writes the log-in entry in `mode`, or removes it; says where.
int changeAutostart(std::optional<varnok::RecordingMode> mode)
{
    const QString path = varnok::autostartPath();
    const bool done = mode ? varnok::writeAutostart(path, QCoreApplication::applicationFilePath(), *mode)
                           : varnok::removeAutostart(path);
    const char* what = mode ? "written" : "removed";
    std::fprintf(done ? stdout : stderr, "varnok: autostart entry %s%s: %s\n", done ? "" : "not ", what,
                 varnok::toUtf8(path).c_str());
    return done ? 0 : 1;
}

// The options are read before the window system is opened, so that --help,
// --version and a mistyped option need no display.
varnok::CommandLine readOptions(int argc, char** argv)
{
    const QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnok"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
    const varnok::CommandLine options = varnok::readCommandLine(parsing);
    if (options.autostart)
        std::exit(changeAutostart(*options.autostart));
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    varnok::keepFrameMemoryInProcess();
    const varnok::CommandLine options = readOptions(argc, argv);
    QApplication app(argc, argv);
    // The X11 window class comes from the application name, and docks match
    // it to the desktop entry's name to show the icon; the settings and logs
    // are found by fixed folder names, so they do not move with it.
    QApplication::setApplicationName(QStringLiteral(VARNOK_DESKTOP_ID));
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNOK_DESKTOP_ID));
    varnok::loadQtTranslations(app);
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    varnok::QtTimerHost timers;
    varnok::SystemWallClock clock;
    varnok::QtDialogs dialogs;
    varnok::QtCaptureDialogs captureDialogs;
    varnok::CameraCatalog cameras(options.firstCamera);
    varnok::X11UserActivity activity;
    varnok::ProgramStarter starter;
    varnok::SpawnMessenger messenger(starter);
    varnok::ProgramEventHook hook(starter, "");
    varnok::WatchedEventHook watchedHook(hook);
    varnok::ActivityLogFile logFile(stateFolder(), clock);
    logFile.removeOlderThan(kLogDaysKept);
    int status = 0;
    try {
        varnok::TForm1 form({timers, clock, dialogs, cameras, captureDialogs, activity, messenger, homeFolder(),
                             options.diskReserve, &watchedHook, &logFile, &starter.notes(), options.unattended});
        varnok::MonitorWindow window(form);
        watchedHook.watcher = [&window](const std::vector<std::string>& event) { window.eventHappened(event); };
        form.FormCreate();
        const varnok::SettingsKeeper settings(varnok::settingsPath(), options, form, messenger, hook);
        const varnok::QuitOnSignal quitOnSignal;
        window.showFirstTime(options.minimized);
        status = QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    // A closed camera lets go of its device on its own thread: a moment for
    // it to, so that the driver sees the stream end before the process does.
    varnok::ThreadedSource::waitForCameraThreads(std::chrono::seconds(1));
    return status;
}
