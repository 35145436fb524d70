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

#include <exception>

namespace {

std::string homeFolder()
{
    QString home = QDir::homePath();
    if (!home.endsWith(u'/'))
        home += u'/';
    return varnok::toUtf8(home);
}

// --camera SOURCE: what stands at driver index 0 ("demo", a video file, a
// device path or a network camera's address); /dev/video0 when not given.
std::string firstCamera(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Varnok camera surveillance monitor"));
    parser.addHelpOption();
    const QCommandLineOption camera(QStringLiteral("camera"),
                                    QStringLiteral("Camera at driver index 0: demo, a video file, a device path, "
                                                   "or an rtsp://, rtsps://, http:// or https:// address."),
                                    QStringLiteral("SOURCE"));
    parser.addOption(camera);
    parser.process(app);
    return varnok::toUtf8(parser.value(camera));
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
    varnok::CameraCatalog cameras(firstCamera(app));
    varnok::X11UserActivity activity;
    varnok::SpawnMessenger messenger;
    try {
        varnok::TForm1 form({timers, clock, dialogs, cameras, captureDialogs, activity, messenger, homeFolder()});
        varnok::MonitorWindow window(form);
        form.FormCreate();
        window.showFirstTime();
        return QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    return 0;
}
