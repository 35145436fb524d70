/*
 * Asks statvfs about a folder's filesystem and weighs a planned write against the space left.
 */
#include "record/FreeSpace.h"

#include <sys/statvfs.h>

namespace varnok {

std::optional<std::uint64_t> freeBytes(const std::string& folder)
{
    struct statvfs info{};
    if (::statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    // f_bavail leaves out the blocks kept for privileged users; it counts in units of f_frsize.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::optional<std::uint64_t> diskBytes(const std::string& folder)
{
    struct statvfs info{};
    if (::statvfs(folder.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.f_blocks) * info.f_frsize;
}

bool roomFor(const std::string& folder, std::uint64_t reserve, std::uint64_t bytes)
{
    const auto free = freeBytes(folder);
    // Exactly enough passes: reserve 100 and bytes 20 need 120 free, and 119 fails.
    return !free || *free >= reserve + bytes;
}

}  // namespace varnok
