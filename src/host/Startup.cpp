#include "host/Startup.h"

#include "capture/ThreadedSource.h"
#include "host/AutostartCommand.h"
#include "host/MqttConnector.h"
#include "host/QuitOnSignal.h"
#include "host/RememberedOptions.h"
#include "image/FrameMemory.h"
#include "record/RecordersLetGo.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace varnok {
namespace {

// From a quit's request to the process's end, whatever the disks do; a
// moment under the three seconds promised, for the process's own teardown.
constexpr auto kQuitBound = std::chrono::milliseconds(2600);
// The part of it given to the cameras being closed.
constexpr double kCamerasPart = 0.8;

// Before anything else of the program: a signal never finds it unready.
bool catchSignals()
{
    QuitOnSignal::catchFromNowOn();
    keepFrameMemoryInProcess();
    return true;
}

CommandLine readOptions(int argc, char** argv, Startup::Program program, const char* version)
{
    const QCoreApplication parsing(argc, argv);
    QCoreApplication::setApplicationName(program == Startup::Program::Window ? QStringLiteral("varnok")
                                                                               : QStringLiteral("varnokd"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(version));
    CommandLine options = readCommandLine(parsing);
    if (program == Startup::Program::Service) {
        // A service watches from the start, as the window does with --monitor.
        options.unattended.start = options.unattended.monitor = true;
    }
    if (!options.autostart)
        return options;
    if (program == Startup::Program::Service) {
        std::fprintf(stderr, "varnokd: --autostart 只用於監控視窗；服務請以 systemctl enable 啟用\n");
        std::exit(2);
    }
    std::exit(changeAutostart(options, QCoreApplication::applicationFilePath()));
}

// Read before the application object too: the save folder they may name is
// where a mistyped reserve is found out.
// A service only reads its settings: they are the administrator's.
FoundSettings readRemembered(const CommandLine& options, const ProgramFolders& folders, Startup::Program program)
{
    const SettingsUse use = program == Startup::Program::Service ? SettingsUse::ReadOnly : SettingsUse::ReadWrite;
    FoundSettings found = findSettings(folders.settingsFile, options.fresh, use);
    refuseReserveBeyondDisk(options, saveFolderToUse(options, found, folders.defaultSaveFolder));
    return found;
}

}  // namespace

Startup::Startup(int argc, char** argv, Program program, const char* version)
    : deadline((catchSignals(), kQuitBound)),
      program(program),
      options(readOptions(argc, argv, program, version)),
      folders(ProgramFolders::fromEnvironment()),
      remembered(readRemembered(options, folders, program))
{
}

int Startup::end(int status)
{
    deadline.start();
    MqttConnector::waitForGoodbyes(deadline.leftUntil(kCamerasPart));
    ThreadedSource::waitForCameraThreads(deadline.leftUntil(kCamerasPart));
    // A recording's thread held by a stalled disk must not keep the process,
    // nor meet the statics' destruction: its file waits for the repair.
    if (!waitForRecordersLetGo(std::chrono::milliseconds(0)))
        ::_exit(status);
    return status;
}

}  // namespace varnok
