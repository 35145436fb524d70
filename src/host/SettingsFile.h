#pragma once

#include "host/SettingTable.h"

#include <QString>

#include <string>

namespace varnok {

// The settings file as found at start. It is read before the window exists,
// so that the remembered camera is known when the cameras are set up; why it
// could not be used is logged once the window is there.
// A program that only reads its settings (varnokd, whose file belongs to
// the administrator) neither writes the file nor moves a damaged one aside.
enum class SettingsUse { ReadWrite, ReadOnly };

struct FoundSettings {
    QString path;
    bool fresh = false;     // --fresh: neither read nor written
    SettingsValues values;  // empty without a usable file
    std::string notice;     // the log line saying why the file was not used
    std::string problem;    // why, in a word: 無法讀取, 格式損壞
    SettingsUse use = SettingsUse::ReadWrite;
};

// $XDG_CONFIG_HOME/varnok/varnok.conf, by default ~/.config/varnok/varnok.conf.
QString settingsPath();

// Reads the known keys of the file. A file that holds no settings (binary
// junk, no known key) is moved aside to PATH.bad, replacing an older one,
// when the settings are the program's to write.
FoundSettings findSettings(const QString& path, bool fresh, SettingsUse use = SettingsUse::ReadWrite);
// Writes exactly `values`, readable by the user alone; false when the file
// could not be written.
bool writeSettings(const QString& path, const SettingsValues& values);

}  // namespace varnok
