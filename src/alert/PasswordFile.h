#pragma once

#include <filesystem>
#include <string>

namespace varnok {

// The password in the file's first line. Throws std::runtime_error saying
// why not: unreadable, empty, or open to other users (group or others may
// read or write it), as ssh refuses a key file.
std::string readPasswordFile(const std::filesystem::path& path);

}  // namespace varnok
