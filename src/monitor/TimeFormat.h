#pragma once

#include "monitor/LocalTime.h"

#include <string>

namespace varnok {

// The status bar clock: 2008年03月05日09點07分03秒, 24-hour, zero-padded.
std::string statusBarTime(const LocalTime& time);

}  // namespace varnok
