#pragma once

#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "alert/ProgramStarter.h"
#include "capture/CameraCatalog.h"
#include "controls/LocalTime.h"
#include "events/EventIndex.h"
#include "host/DBusSleepGuard.h"
#include "host/MqttConnector.h"
#include "host/QtCallPoster.h"
#include "host/QtTimerHost.h"
#include "host/Quitter.h"
#include "host/SettingsKeeper.h"
#include "host/Startup.h"
#include "host/ZoneKeeper.h"
#include "monitor/ActivityLogFile.h"
#include "monitor/HookListener.h"
#include "monitor/TForm1.h"

#include <functional>
#include <optional>
#include <string_view>

namespace varnok {

// What tells the operator, and asks: boxes and dialogs in a window, the log
// in a service. `closeAll` closes every box open when the program ends.
struct ProgramFaces {
    Dialogs& dialogs;
    CaptureDialogs& captureDialogs;
    UserActivity& activity;
    std::function<void()> closeAll = {};
};

// The monitor both programs run: the form with its services (timers, the
// camera catalog, the programs it starts, the activity log, the event index,
// the sleep inhibitor), the quitting, and the keepers of its remembered
// settings, zones and MQTT link. Everything on the window's thread; the
// threads of the services are owned by them.
class MonitorHost {
public:
    MonitorHost(Startup& startup, ProgramFaces faces);
    MonitorHost(const MonitorHost&) = delete;
    MonitorHost& operator=(const MonitorHost&) = delete;

    // Creates the form's state and applies the remembered settings, the
    // zones and the MQTT choice; a window binds itself to the form before.
    void begin();
    // Reads the settings file and the zones again and applies what changed
    // (a service's SIGHUP).
    void reload();
    // Quits as the operator's 關閉 does, with the deadline started.
    void quit(std::string_view why);
    // The event loop until a quit, then the recordings and the settings
    // written within the deadline. The status for main.
    int run();

    QtTimerHost timers;
    QtCallPoster poster;
    SystemWallClock clock;
    CameraCatalog cameras;
    DBusSleepGuard sleepGuard;
    ProgramStarter starter;
    SpawnMessenger messenger{starter};
    ProgramEventHook hook{starter, ""};
    ActivityLogFile logFile;
    EventIndex eventIndex;
    TForm1 form;
    HookListener hookListener{form, hook};
    Quitter quitter;
    std::optional<SettingsKeeper> settings;
    std::optional<MqttConnector> mqtt;
    std::optional<ZoneKeeper> zones;

private:
    Startup& startup_;
};

// For a start that failed before the monitor ran: the reason in the
// activity log of the folders the program uses.
void logStartFailure(const Startup& startup, std::string_view reason);

}  // namespace varnok
