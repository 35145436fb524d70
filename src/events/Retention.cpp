#include "events/Retention.h"

#include "controls/TimeFormat.h"
#include "events/EventFiles.h"
#include "record/FileLock.h"
#include "record/FreeSpace.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>

namespace varnok {
namespace {

// Removes the file unless it is being written, and counts it; true when it went.
bool removeCounted(const EventFile& file, SweepResult& removed)
{
    if (!removeUnlessWritten(file))
        return false;
    ++removed.files;
    removed.bytes += file.bytes;
    removed.paths.push_back(file.path.string());
    return true;
}

std::uint64_t gibBytes(double gib)
{
    return static_cast<std::uint64_t>(std::floor(gib * static_cast<double>(1ull << 30)));
}

// A sweep at the size limit goes down to this share of it, so that the next
// one waits for files to fill the margin instead of coming with each snapshot.
constexpr double kSweptDownTo = 0.98;

// What removing the file gives back to the filesystem: its blocks, unless
// another name still holds them.
std::uint64_t releasedBytes(const EventFile& file)
{
    struct stat info{};
    if (::stat(file.path.c_str(), &info) != 0 || info.st_nlink != 1)
        return 0;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

bool beingWritten(const EventFile& file)
{
    return !FileLock(file.path.string()).held();
}

// The oldest files that may go, as many as give back `shortfall` bytes;
// none when all of them could not.
std::vector<const EventFile*> filesToFree(const std::vector<EventFile>& files, std::uint64_t shortfall)
{
    std::vector<const EventFile*> chosen;
    std::uint64_t released = 0;
    for (const EventFile& file : files) {
        if (released >= shortfall)
            return chosen;
        if (beingWritten(file))
            continue;
        released += releasedBytes(file);
        chosen.push_back(&file);
    }
    if (released < shortfall)
        chosen.clear();
    return chosen;
}

}  // namespace

std::string oldestKeptStamp(const LocalTime& now, int days)
{
    using namespace std::chrono;
    const year_month_day date{sys_days{year{now.year} / now.month / now.day} - std::chrono::days{days}};
    LocalTime then = now;
    then.year = static_cast<int>(date.year());
    then.month = static_cast<int>(static_cast<unsigned>(date.month()));
    then.day = static_cast<int>(static_cast<unsigned>(date.day()));
    return eventStamp(then);
}

SweepResult sweepFolder(const std::string& folder, const RetentionLimits& limits, const std::string& oldestKept)
{
    const std::vector<EventFile> files = eventFilesIn(folder);
    std::uint64_t kept = 0;
    for (const EventFile& file : files)
        kept += file.bytes;
    const std::uint64_t most = limits.gib > 0 ? gibBytes(limits.gib) : UINT64_MAX;
    const std::uint64_t keptDownTo =
        kept > most ? static_cast<std::uint64_t>(std::floor(static_cast<double>(most) * kSweptDownTo)) : most;
    SweepResult removed;
    for (const EventFile& file : files) {
        const bool tooOld = limits.days > 0 && file.key.stamp < oldestKept;
        if (!tooOld && kept <= keptDownTo)
            break;
        if (removeCounted(file, removed))
            kept -= file.bytes;
    }
    return removed;
}

SweepResult makeRoom(const std::string& folder, std::uint64_t wantedFree)
{
    SweepResult removed;
    const std::optional<std::uint64_t> free = freeBytes(folder);
    if (!free || *free >= wantedFree)
        return removed;
    const std::vector<EventFile> files = eventFilesIn(folder);
    for (const EventFile* file : filesToFree(files, wantedFree - *free)) {
        if (freeBytes(folder).value_or(UINT64_MAX) >= wantedFree)
            break;
        removeCounted(*file, removed);
    }
    return removed;
}

}  // namespace varnok
