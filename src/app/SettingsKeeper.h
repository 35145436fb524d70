#pragma once

#include "alert/EventHook.h"
#include "alert/Messenger.h"
#include "app/CommandLine.h"
#include "app/SettingsFile.h"
#include "monitor/TForm1.h"

#include <QObject>
#include <QTimer>

namespace varnok {

// Keeps the remembered settings: puts them into the window and the programs
// it starts before the window is shown (the command line going over them),
// and writes them back whenever they changed, and at the end. With --fresh
// the file is neither read nor written.
class SettingsKeeper : public QObject {
public:
    SettingsKeeper(QString path, const CommandLine& options, TForm1& form, SpawnMessenger& messenger,
                   ProgramEventHook& hook);
    ~SettingsKeeper() override;

    void saveIfChanged();
    // Writes what changed, and nothing after: for a program about to end,
    // whose closing boxes must not be taken for the operator's choices.
    void finish();

private:
    StoredSettings current() const;

    QString path_;
    bool fresh_;
    TForm1& form_;
    SpawnMessenger& messenger_;
    ProgramEventHook& hook_;
    StoredSettings saved_;
    QTimer poll_;
};

}  // namespace varnok
