#pragma once

#include "host/CommandLine.h"

#include <QString>

namespace varnok {

// --autostart: writes the log-in entry that runs `program` as the command
// line asks (or removes it with off), remembers the options given as a
// start would, and says so on one line. Returns the exit status.
int changeAutostart(const CommandLine& options, const QString& program);

}  // namespace varnok
