#include "app/MonitorWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/QtTimerHost.h"
#include "monitor/WindowTexts.h"

#include <QApplication>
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QFont font(QStringLiteral("Noto Sans CJK TC"));
    font.setPixelSize(12);
    QApplication::setFont(font);

    varnok::QtTimerHost timers;
    varnok::SystemWallClock clock;
    varnok::QtDialogs dialogs;
    try {
        varnok::TForm1 form({timers, clock, dialogs, homeFolder()});
        varnok::MonitorWindow window(form);
        form.FormCreate();
        window.showFirstTime();
        return QApplication::exec();
    } catch (const std::exception& error) {
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    return 0;
}
