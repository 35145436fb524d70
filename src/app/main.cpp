#include "app/MonitorWindow.h"
#include "app/QtCaptureDialogs.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/QtTimerHost.h"
#include "app/X11UserActivity.h"
#include "capture/CameraCatalog.h"
#include "image/FrameMemory.h"
#include "monitor/WindowTexts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFont>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

std::string homeFolder()
{
    QString home = QDir::homePath();
    if (!home.endsWith(u'/'))
        home += u'/';
    return varnok::toUtf8(home);
}

struct Options {
    std::string firstCamera;  // what stands at driver index 0; /dev/video0 when empty
    std::uint64_t diskReserve = varnok::kDefaultDiskReserve;
};

// --camera SOURCE: "demo", a video file, a device path or a network camera's
// address. --reserve-mib N: the free space recordings leave on the disk.
Options parseOptions(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Varnok camera surveillance monitor"));
    parser.addHelpOption();
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Camera at driver index 0: demo, a video file, a device path, "
                                                   "or an rtsp://, rtsps://, http:// or https:// address."),
                                    QStringLiteral("SOURCE"));
    const QCommandLineOption reserve(QStringLiteral("reserve-mib"),
                                     QStringLiteral("Free space in MiB that recordings and snapshots leave on the "
                                                    "save folder's disk (default 256)."),
                                     QStringLiteral("N"));
    parser.addOption(camera);
    parser.addOption(reserve);
    parser.process(app);
    Options options;
    options.firstCamera = varnok::toUtf8(parser.value(camera));
    if (parser.isSet(reserve)) {
        bool number = false;
        const qulonglong mib = parser.value(reserve).toULongLong(&number);
        if (!number || mib > (1ull << 40)) {
            std::fprintf(stderr, "varnok: --reserve-mib wants a number of MiB, not '%s'\n",
                         varnok::toUtf8(parser.value(reserve)).c_str());
            std::exit(2);
        }
        options.diskReserve = static_cast<std::uint64_t>(mib) << 20;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    varnok::keepFrameMemoryInProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    varnok::QtTimerHost timers;
    varnok::SystemWallClock clock;
    varnok::QtDialogs dialogs;
    varnok::QtCaptureDialogs captureDialogs;
    const Options options = parseOptions(app);
    varnok::CameraCatalog cameras(options.firstCamera);
    varnok::X11UserActivity activity;
    varnok::SpawnMessenger messenger;
    try {
        varnok::TForm1 form(
            {timers, clock, dialogs, cameras, captureDialogs, activity, messenger, homeFolder(), options.diskReserve});
        varnok::MonitorWindow window(form);
        form.FormCreate();
        window.showFirstTime();
        return QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    return 0;
}
