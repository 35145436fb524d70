#pragma once

#include "monitor/UnattendedStart.h"
#include "record/FreeSpace.h"

#include <QCoreApplication>

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

// What the program was started with.
struct CommandLine {
    std::string firstCamera;  // what stands at driver index 0; /dev/video0 when empty
    std::optional<std::uint64_t> diskReserve;  // bytes; remembered
    UnattendedStart unattended;
    std::optional<std::string> saveFolder;
    bool minimized = false;
    std::optional<std::string> messenger;
    std::optional<std::string> onEvent;
    // Retention: days and GiB kept, 0 for off; remembered.
    std::optional<int> keepDays;
    std::optional<double> keepGiB;
    std::optional<int> preRoll;  // seconds; remembered
    // --keep-screen-on / --no-keep-screen-on; remembered.
    std::optional<bool> keepScreenOn;
    // --light-guard / --no-light-guard; remembered.
    std::optional<bool> lightGuard;
    std::optional<int> requiredChanges;  // --min-changes; remembered
    // --mqtt URL, or --no-mqtt as an empty one; remembered.
    std::optional<std::string> mqtt;
    std::optional<std::string> mqttName;  // remembered
    // Absolute; remembered as a path, never what the file holds.
    std::optional<std::string> mqttPasswordFile;
    std::optional<int> alertCooldown;  // seconds; remembered
    bool fresh = false;  // the remembered settings are not read
    // --autostart MODE: write the log-in entry in that mode (nothing to
    // monitor only) with the other options given, or, with off, remove it;
    // then end.
    std::optional<std::optional<RecordingMode>> autostart;
};

// Reads the options, with paths made absolute. --help prints them; an invalid
// value ends the program with status 2 and one line naming the option.
CommandLine readCommandLine(const QCoreApplication& app);

// A --reserve-mib larger than the disk holding `saveFolder` could never be
// kept: it ends the program as an invalid value does. Apart from
// readCommandLine() because the folder may be the remembered one.
void refuseReserveBeyondDisk(const CommandLine& line, const std::string& saveFolder);

}  // namespace varnok
