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
#include <optional>

namespace varnok {

// Keeps the remembered settings: puts them into the window and the programs
// it starts before the window is shown (the command line going over them),
// and writes them back whenever they changed, and at the end. With --fresh
// the file is neither read nor written. What goes wrong with the file is
// logged once. Lives on the window's thread; the file is written on a
// thread of its own, so that a disk that stalls holds nobody, and what the
// write came to is logged at the next look for changes.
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

private:
    StoredSettings current() const;
    void use(const StoredSettings& settings);
    void usePreferences(const Preferences& chosen);
    void useOptions(const CommandLine& options);

    QString path_;
    bool fresh_;
    std::string camera_;
    TForm1& form_;
    SpawnMessenger& messenger_;
    ProgramEventHook& hook_;
    MqttChoice mqtt_;  // in effect once the MQTT connector follows preferences()
    StoredSettings saved_;
    std::optional<StoredSettings> writing_;  // asked and not yet written
    bool failing_ = false;  // the last save failed, and the log said so
    BackgroundWrites writes_;
    QTimer poll_;
};

}  // namespace varnok
