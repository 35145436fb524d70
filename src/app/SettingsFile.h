#pragma once

#include "monitor/RememberedSettings.h"

#include <QString>

#include <optional>
#include <string>

namespace varnok {

// Everything kept from one run to the next.
struct StoredSettings {
    RememberedSettings window;
    std::string messenger;  // empty: "net"
    std::string onEvent;    // empty: no event hook
    bool operator==(const StoredSettings&) const = default;
};

// What reading the settings file gave: nothing while there is none; the
// problem when it cannot be read or holds what no window could have.
struct SettingsRead {
    std::optional<StoredSettings> settings;
    std::string problem;
};

// $XDG_CONFIG_HOME/varnok/varnok.conf, by default ~/.config/varnok/varnok.conf.
QString settingsPath();

// Values missing from the file keep those of `defaults`.
SettingsRead readSettings(const QString& path, const StoredSettings& defaults, const TForm1& form);
// False when the file could not be written.
bool writeSettings(const QString& path, const StoredSettings& settings);

}  // namespace varnok
