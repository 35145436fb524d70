#pragma once

#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "app/CommandLine.h"
#include "app/SettingsFile.h"
#include "app/StoredSettings.h"
#include "monitor/TForm1.h"

#include <QObject>
#include <QTimer>

namespace varnok {

// Keeps the remembered settings: puts them into the window and the programs
// it starts before the window is shown (the command line going over them),
// and writes them back whenever they changed, and at the end. With --fresh
// the file is neither read nor written. What goes wrong with the file is
// logged once.
class SettingsKeeper : public QObject {
public:
    SettingsKeeper(const FoundSettings& found, const CommandLine& options, TForm1& form, SpawnMessenger& messenger,
                   ProgramEventHook& hook);
    ~SettingsKeeper() override;

    void saveIfChanged();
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
    bool failing_ = false;  // the last save failed, and the log said so
    QTimer poll_;
};

}  // namespace varnok
