#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace varnok {

// Where a program keeps its settings, its logs and index, and where it
// records until a folder is chosen. The user's own folders, unless the
// service manager gave the program folders of its own (a system service's
// ConfigurationDirectory= and StateDirectory=): then those, and the
// recordings in a folder of the state folder. Values; any thread.
struct ProgramFolders {
    QString settingsFile;           // .../varnok/varnok.conf
    std::filesystem::path state;    // activity logs and the event index
    std::string defaultSaveFolder;  // ends in '/'

    static ProgramFolders fromEnvironment();
};

}  // namespace varnok
