#pragma once

#include "host/BackgroundWrites.h"
#include "host/SettingsFile.h"
#include "monitor/TForm1.h"

#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace varnok {

// Keeps the zones to ignore from one run to the next, beside the settings:
// gives the saved ones to the form at start, and saves each choice. With
// --fresh the file is neither read nor written, as the settings are not. A
// file that cannot be read is one log line and nothing ignored. Lives on the
// window's thread; the file is written on a thread of its own, so that a
// disk that stalls holds nobody.
class ZoneKeeper {
public:
    ZoneKeeper(const FoundSettings& found, TForm1& form);
    // Waits, a while, for the zones being written.
    ~ZoneKeeper();
    ZoneKeeper(const ZoneKeeper&) = delete;
    ZoneKeeper& operator=(const ZoneKeeper&) = delete;

    const GreyPicture& zones() const { return form_.ignoredZones(); }
    // Applies the zones at once and saves them; `notSaved` runs on this
    // thread, later, when they could not be saved (they apply all the same).
    void choose(GreyPicture zones, std::function<void()> notSaved);
    // For a program about to end, and a test: waits until the zones chosen
    // are written, `notSaved` run where they were not; false when not within
    // `limit`.
    bool waitUntilWritten(std::chrono::milliseconds limit);
    const QString& path() const { return path_; }

private:
    QString path_;
    bool fresh_;
    TForm1& form_;
    BackgroundWrites writes_;
    QTimer delivery_;  // while writes are under way
};

}  // namespace varnok
