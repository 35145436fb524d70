#pragma once

#include "record/EventFileName.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace varnok {

// A snapshot or recording of the monitor's in the save folder.
struct EventFile {
    std::filesystem::path path;
    EventFileKey key;
    std::uintmax_t bytes = 0;
};

// The plain files in `folder` with the monitor's names, oldest first; links,
// folders and files of other names are not among them. None when the folder
// cannot be read.
std::vector<EventFile> eventFilesIn(const std::filesystem::path& folder);

// Removes the file unless someone is writing it (a writer holds an exclusive
// lock on it); true when it is gone.
bool removeUnlessWritten(const EventFile& file);

}  // namespace varnok
