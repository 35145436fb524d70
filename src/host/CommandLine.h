#pragma once

#include "monitor/UnattendedStart.h"
#include "host/SettingTable.h"

#include <QCoreApplication>

#include <optional>
#include <string>

namespace varnok {

// What the program was started with.
struct CommandLine {
    std::string firstCamera;  // what stands at driver index 0; /dev/video0 when empty
    // The remembered settings given, by key, as the settings file holds them:
    // they go over the file's, and are remembered in their place.
    SettingsValues given;
    UnattendedStart unattended;
    bool minimized = false;
    bool fresh = false;  // the remembered settings are not read
    // --autostart MODE: write the log-in entry in that mode (nothing to
    // monitor only) with the other options given, or, with off, remove it;
    // then end.
    std::optional<std::optional<RecordingMode>> autostart;
};

// Reads the options, with paths made absolute. --help prints them; an invalid
// value ends the program with status 2 and one line naming the option.
CommandLine readCommandLine(const QCoreApplication& app);
// As above, for the program's arguments given apart (the first is the
// program's name).
CommandLine readCommandLine(const QStringList& arguments);

// A --reserve-mib larger than the disk holding `saveFolder` could never be
// kept: it ends the program as an invalid value does. Apart from
// readCommandLine() because the folder may be the remembered one.
void refuseReserveBeyondDisk(const CommandLine& line, const std::string& saveFolder);

}  // namespace varnok
