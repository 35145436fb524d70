#pragma once

#include "host/Preferences.h"
#include "host/SettingTable.h"
#include "monitor/RememberedSettings.h"

#include <optional>
#include <string>

namespace varnok {

// Everything kept from one run to the next.
struct StoredSettings {
    RememberedSettings window;
    std::string camera;     // the source at driver index 0; empty: /dev/video0
    Preferences preferences;
    bool operator==(const StoredSettings&) const = default;
};

// The settings in the file's values, or the problem when one holds what no
// window could have.
struct SettingsRead {
    std::optional<StoredSettings> settings;
    std::string problem;
};

SettingsValues valuesOf(const StoredSettings& settings);
// Values missing keep those of `defaults`.
SettingsRead settingsFrom(const SettingsValues& values, const StoredSettings& defaults, const TForm1& form);

}  // namespace varnok
