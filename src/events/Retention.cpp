#include "events/Retention.h"

#include "controls/TimeFormat.h"
#include "events/EventFiles.h"
#include "record/FreeSpace.h"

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
    SweepResult removed;
    for (const EventFile& file : files) {
        const bool tooOld = limits.days > 0 && file.key.stamp < oldestKept;
        if (!tooOld && kept <= most)
            break;
        if (removeCounted(file, removed))
            kept -= file.bytes;
    }
    return removed;
}

SweepResult makeRoom(const std::string& folder, std::uint64_t wantedFree)
{
    SweepResult removed;
    for (const EventFile& file : eventFilesIn(folder)) {
        if (freeBytes(folder).value_or(UINT64_MAX) >= wantedFree)
            break;
        removeCounted(file, removed);
    }
    return removed;
}

}  // namespace varnok
