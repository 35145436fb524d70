#pragma once

#include "controls/LocalTime.h"

#include <string>

namespace varnok {

// The status bar clock: 2008年03月05日09點07分03秒, 24-hour, zero-padded.
std::string statusBarTime(const LocalTime& time);

// The stamp that names and logs a snapshot or recording: 2008-03-05(09-07-03).
std::string eventStamp(const LocalTime& time);

// A place in a played recording, in whole seconds: 00:03, 12:45, 1:02:03
// past an hour. Counted in whole milliseconds first, so that a sum of frame
// times a hair short of a second still shows that second.
std::string playingTime(double seconds);

}  // namespace varnok
