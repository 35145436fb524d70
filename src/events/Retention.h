#pragma once

#include "controls/LocalTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// How much of its own snapshots and recordings the monitor keeps in the save
// folder; 0 leaves a limit off.
struct RetentionLimits {
    int days = 0;      // none older than this many days, by the time in the name
    double gib = 0;    // at most this many GiB together
    bool on() const { return days > 0 || gib > 0; }
    bool operator==(const RetentionLimits&) const = default;
};

// What a sweep removed.
struct SweepResult {
    int files = 0;
    std::uint64_t bytes = 0;
    std::vector<std::string> paths;
};

// The stamp of the oldest time kept `days` calendar days before `now`:
// files with an earlier stamp are older than the limit.
std::string oldestKeptStamp(const LocalTime& now, int days);

// Removes the monitor's files in `folder`, oldest first, until none is
// stamped before `oldestKept` (when the days limit is on) and together they
// hold no more than the GiB limit; past that limit, down to 98 % of it. A
// file being written stays, and counts.
SweepResult sweepFolder(const std::string& folder, const RetentionLimits& limits, const std::string& oldestKept);

// Removes the monitor's files in `folder`, oldest first, until `wantedFree`
// bytes are free on its filesystem; none at all when removing every one that
// may go would not free that much. A file being written stays. Unlinks
// only: quick enough for the window's thread.
SweepResult makeRoom(const std::string& folder, std::uint64_t wantedFree);

}  // namespace varnok
