/*
 * Builds a path from folder, stamp and extension and probes the disk for the first free name,
 * creating nothing itself.
 */
#include "record/EventFile.h"

#include <filesystem>

namespace varnok {

std::string eventFilePath(const std::string& saveFolder, const std::string& defaultFolder, const std::string& stamp,
                          const std::string& extension)
{
    const std::string base = (saveFolder.empty() ? defaultFolder : saveFolder + "/") + stamp;
    std::string path = base + extension;
    // With base.jpg and base-1.jpg present this ends at base-2.jpg; the same stamp with another
    // extension does not count.
    for (int suffix = 1; std::filesystem::exists(path); ++suffix)
        path = base + "-" + std::to_string(suffix) + extension;
    return path;
}

}  // namespace varnok
