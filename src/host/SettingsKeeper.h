#pragma once

#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "host/BackgroundWrites.h"
#include "host/CommandLine.h"
#include "host/SettingsFile.h"
#include "host/StoredSettings.h"
#include "monitor/TForm1.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace varnok {

// Keeps the remembered settings: puts them into the window and the programs
// it starts before the window is shown (the command line going over them),
// and writes them back whenever they changed, and at the end. With --fresh
// the file is neither read nor written; for a program that only reads its
// settings (SettingsUse::ReadOnly) it is never written. What goes wrong with
// the file is logged once. Lives on the window's thread; the file is
// written on a thread of its own, so that a disk that stalls holds nobody,
// and what the write came to is logged at the next look for changes.
class SettingsKeeper : public QObject {
public:
    SettingsKeeper(const FoundSettings& found, const CommandLine& options, TForm1& form, SpawnMessenger& messenger,
                   ProgramEventHook& hook);
    // Waits, a while, for the writes asked.
    ~SettingsKeeper() override;

    void saveIfChanged();
    // For a program about to end, and a test: waits until what was asked is
    // written and logs what went wrong; false when not within `limit`.
    bool waitUntilWritten(std::chrono::milliseconds limit);
    // What the preferences dialog shows; a choice there applies at once and
    // is written at once. The MQTT choice is only kept: the connector
    // follows it.
    Preferences preferences() const;
    void choose(const Preferences& chosen);
    // Writes what changed, and nothing after: for a program about to end,
    // whose closing boxes must not be taken for the operator's choices.
    void finish();
    // Reads the settings file and the zones to ignore again and applies
    // what changed, as a start would, with one log line naming it. A file
    // it cannot use keeps everything in force and is one log line. A
    // changed camera is only said: the cameras are set up once, at start.
    void reload();
    // Told the MQTT choice a re-read changed, for the connector to follow it
    // as it follows the preferences.
    std::function<void(const MqttChoice&)> followMqtt;

private:
    StoredSettings current() const;
    // `settings` with the options of the command line over them.
    StoredSettings withOptions(const StoredSettings& settings) const;
    void use(const StoredSettings& settings);
    void usePreferences(const Preferences& chosen);
    struct OnDisk {
        StoredSettings settings;  // with the options over them
        GreyPicture zones;
    };
    // The settings and the zones as a start would take them now, or nothing,
    // said in the log, when a file cannot be used.
    std::optional<OnDisk> readAgain() const;
    // What the zones file holds, or nothing when it cannot be read.
    std::optional<GreyPicture> zonesOnDisk() const;
    // The names of what differs, for the log.
    static std::vector<std::string> changes(const StoredSettings& before, const StoredSettings& after);

    QString path_;
    bool reads_;    // not --fresh
    bool writes_;   // the file is the program's, and it is not ending
    SettingsValues given_;  // on the command line, as the file would hold them
    StoredSettings defaults_;  // what a missing key stands for
    StoredSettings read_;      // what the file and the options asked for when last read
    std::string camera_;
    TForm1& form_;
    SpawnMessenger& messenger_;
    ProgramEventHook& hook_;
    MqttChoice mqtt_;  // in effect once the MQTT connector follows preferences()
    StoredSettings saved_;
    std::optional<StoredSettings> writing_;  // asked and not yet written
    bool failing_ = false;  // the last save failed, and the log said so
    BackgroundWrites background_;
    QTimer poll_;
};

}  // namespace varnok
