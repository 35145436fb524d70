#pragma once

#include "app/SettingsFile.h"
#include "monitor/TForm1.h"

#include <QString>

namespace varnok {

// Keeps the zones to ignore from one run to the next, beside the settings:
// gives the saved ones to the form at start, and saves each choice. With
// --fresh the file is neither read nor written, as the settings are not. A
// file that cannot be read is one log line and nothing ignored. Lives on the
// window's thread.
class ZoneKeeper {
public:
    ZoneKeeper(const FoundSettings& found, TForm1& form);

    const GreyPicture& zones() const { return form_.ignoredZones(); }
    // Applies the zones at once; false when they could not be saved, and
    // they apply all the same.
    bool choose(GreyPicture zones);
    const QString& path() const { return path_; }

private:
    QString path_;
    bool fresh_;
    TForm1& form_;
};

}  // namespace varnok
