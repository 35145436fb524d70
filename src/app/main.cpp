#include "browser/EventBrowser.h"
#include "browser/FilePlayer.h"
#include "host/MonitorHost.h"
#include "host/QtTranslations.h"
#include "host/QuitOnSignal.h"
#include "host/RememberedOptions.h"
#include "host/SingleInstance.h"
#include "host/Startup.h"
#include "monitor/LogMessages.h"
#include "monitor/WindowTexts.h"
#include "preferences/PreferencesDialog.h"
#include "widgets/QtDialogs.h"
#include "window/MonitorWindow.h"
#include "window/QtCaptureDialogs.h"
#include "window/X11UserActivity.h"
#include "zones/ZoneEditing.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <exception>

namespace {

using varnok::SingleInstance;

void useDesktopLooks(QApplication& app)
{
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
}

// A second start for a camera already watched: a window that came forward
// is the answer; otherwise one line, and a box, say who watches it.
int tellAlreadyWatched(SingleInstance::Claim claim, varnok::QtDialogs& dialogs)
{
    if (claim == SingleInstance::Claim::Shown) {
        std::fprintf(stderr, "varnok: this camera is already watched; that Varnok's window was brought forward\n");
        return 0;
    }
    const std::string_view why = claim == SingleInstance::Claim::Service ? varnok::logtext::kWatchedByService
                                                                          : varnok::logtext::kWatchedByUnanswering;
    std::fprintf(stderr, "varnok: %.*s\n", static_cast<int>(why.size()), why.data());
    dialogs.messageBox(varnok::kApplicationTitle, why, varnok::BoxIcon::Stop);
    return 1;
}

// The window and its dialogs over a monitor host; returns the status.
int runWindow(varnok::MonitorHost& host, varnok::QtDialogs& dialogs, varnok::QuitOnSignal& caught,
              SingleInstance& instance, const varnok::Startup& startup)
{
    const auto quit = [&host](std::string_view why) { host.quit(why); };
    caught.onSignal = [&quit](int signal) { quit(varnok::signalReason(signal)); };
    varnok::MonitorWindow window(host.form, quit);
    dialogs.showDesktopNotice = [&window](const QString& title, const QString& text) { window.notify(title, text); };
    host.begin();
    varnok::SettingsKeeper& settings = *host.settings;
    varnok::MqttConnector& mqtt = *host.mqtt;
    varnok::PreferencesDialog preferences(
        [&settings] { return settings.preferences(); },
        [&settings, &mqtt](const varnok::Preferences& chosen) {
            settings.choose(chosen);
            mqtt.follow(chosen.mqtt);
        },
        [&host] { return host.form.saveFolder(); }, &window);
    preferences.offerMqttPassword(mqtt);
    window.offerPreferences([&preferences] { preferences.showCurrent(); });
    varnok::ZoneEditing zoneEditing(
        *host.zones, host.form.Panel1,
        [&window](const varnok::GreyPicture* shown) { window.showZonesInPreview(shown); }, &preferences);
    preferences.offerZones([&zoneEditing] { zoneEditing.edit(); },
                           [&zoneEditing](bool on) { zoneEditing.showInPreview(on); });
    // An embedded player, when there is one, is made by the second argument.
    varnok::EventBrowser events(startup.folders.state / "events.sqlite", varnok::embeddedFilePlayer);
    window.offerEventBrowser([&events] { events.showCurrent(); });
    instance.answer([&host, &window] {
        host.form.log(varnok::logtext::kShownForAnotherStart);
        window.restoreFromTray();
    });
    window.showFirstTime(startup.options.minimized);
    return host.run();
}

}  // namespace

int main(int argc, char** argv)
{
    varnok::Startup startup(argc, argv, varnok::Startup::Program::Window, VARNOK_VERSION);
    QApplication app(argc, argv);
    varnok::QuitOnSignal caught;
    useDesktopLooks(app);
    varnok::QtDialogs dialogs;
    varnok::QtCaptureDialogs captureDialogs;
    // Until the monitor runs, a signal closes whatever box is open.
    caught.onSignal = [&dialogs](int) { dialogs.closeAll(); };
    SingleInstance instance(varnok::cameraToOpen(startup.options, startup.remembered), SingleInstance::Holder::Window);
    if (const auto claim = instance.claim(); claim != SingleInstance::Claim::Ours)
        return tellAlreadyWatched(claim, dialogs);
    varnok::X11UserActivity activity(varnok::X11UserActivity::applicationDisplay());
    int status = 0;
    try {
        varnok::MonitorHost host(startup, {dialogs, captureDialogs, activity, [&dialogs] { dialogs.closeAll(); }});
        status = runWindow(host, dialogs, caught, instance, startup);
        caught.onSignal = {};
    } catch (const std::exception& error) {
        caught.onSignal = [&dialogs](int) { dialogs.closeAll(); };  // its quitter is gone
        varnok::logStartFailure(startup, error.what());
        dialogs.messageBox(varnok::kApplicationTitle, error.what(), varnok::BoxIcon::Stop);
    }
    return startup.end(status);
}
