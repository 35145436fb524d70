#pragma once

#include "monitor/UnattendedStart.h"

#include <QString>

namespace varnok {

// $XDG_CONFIG_HOME/autostart/varnok.desktop, by default ~/.config/autostart/varnok.desktop.
QString autostartPath();
// The desktop entry that starts `program` at log-in, monitoring and hidden
// in the notification area, recording in `mode`.
QString autostartEntry(const QString& program, RecordingMode mode);
// Write and remove the entry; false with the file untouched when that fails.
bool writeAutostart(const QString& path, const QString& program, RecordingMode mode);
bool removeAutostart(const QString& path);

}  // namespace varnok
