#pragma once

#include "events/EventStore.h"

#include <string>

namespace varnok {

// Files stamped at most this far apart belong to one event: a series of
// snapshots, even seconds apart, is one.
inline constexpr double kIntakeGapSeconds = 10;

// Takes the monitor's files in `folder` into a new index as events, by the
// times in their names: the measures they were made on are not known, so
// thresholds and peaks are 0 and no thumbnail is made.
void takeInFolder(EventStore& store, const std::string& folder);

}  // namespace varnok
