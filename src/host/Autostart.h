#pragma once

#include "host/CommandLine.h"

#include <QString>
#include <QStringList>

namespace varnok {

// $XDG_CONFIG_HOME/autostart/varnok.desktop, by default ~/.config/autostart/varnok.desktop.
QString autostartPath();
// The arguments that start monitoring as `options` ask for, hidden in the
// notification area, recording in `mode`.
QStringList autostartArguments(const CommandLine& options, RecordingMode mode);
// An argument quoted as the entry's Exec quotes it, and as a shell takes it:
// bare when it holds nothing but letters, digits and '-', else in double
// quotes with '"', '`', '$' and '\' escaped.
QString quotedArgument(const QString& argument);
// The desktop entry that runs `program` with `arguments` at log-in.
QString autostartEntry(const QString& program, const QStringList& arguments);
// Write and remove the entry; false with the file untouched when that fails.
// An entry whose arguments hold a password is readable by the user alone.
bool writeAutostart(const QString& path, const QString& program, const QStringList& arguments);
bool removeAutostart(const QString& path);

}  // namespace varnok
