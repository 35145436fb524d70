/*
 * Splits one reading of the system clock into local date and time fields.
 */
#include "controls/LocalTime.h"

#include <chrono>
#include <ctime>

namespace varnok {

LocalTime SystemWallClock::localNow() const
{
    using namespace std::chrono;
    // Seconds and milliseconds share this reading; two separate ones could fall on either side of
    // a second's turn.
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
            parts.tm_min,         parts.tm_sec,     static_cast<int>(ms)};
}

}  // namespace varnok
