#pragma once

#include "controls/LocalTime.h"

#include <string>

namespace varnok {

// The status bar clock: 2008年03月05日09點07分03秒, 24-hour, zero-padded.
std::string statusBarTime(const LocalTime& time);

// The stamp that names and logs a snapshot or recording: 2008-03-05(09-07-03).
std::string eventStamp(const LocalTime& time);

}  // namespace varnok
