/*
 * Lists the monitor's files in a folder by the key read from each name, and deletes single files
 * under their lock.
 */
#include "events/EventFiles.h"

#include "record/FileLock.h"

#include <algorithm>

namespace varnok {

std::vector<EventFile> eventFilesIn(const std::filesystem::path& folder)
{
    std::vector<EventFile> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto key = eventFileKey(entry.path().filename().string());
        if (!key || !entry.is_regular_file(error) || entry.is_symlink(error))
            continue;
        const std::uintmax_t bytes = entry.file_size(error);
        // A file whose size cannot be read, say because it just vanished, is left out.
        if (!error)
            files.push_back({entry.path(), *key, bytes});
    }
    std::sort(files.begin(), files.end(), [](const EventFile& a, const EventFile& b) {
        return a.key != b.key ? a.key < b.key : a.path < b.path;
    });
    return files;
}

bool removeUnlessWritten(const EventFile& file)
{
    // The lock object lives until return, so it spans the removal.
    const FileLock lock(file.path.string());
    std::error_code error;
    return lock.held() && std::filesystem::remove(file.path, error);
}

}  // namespace varnok
