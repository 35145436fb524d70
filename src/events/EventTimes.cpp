/*
 * Puts calendar times on one scale of seconds, the local fields counted as if UTC. A day's text is
 * completed to a midnight stamp, the stamp is parsed into fields, and the fields are summed, so
 * "1970-01-02(00-00-01)" gives 86401.
 */
#include "events/EventTimes.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace varnok {

double localSeconds(const LocalTime& time)
{
    using namespace std::chrono;
    const sys_days day{year{time.year} / time.month / time.day};
    const auto seconds = day.time_since_epoch() + hours{time.hour} + minutes{time.minute} + std::chrono::seconds{time.second};
    return static_cast<double>(duration_cast<std::chrono::seconds>(seconds).count()) + time.millisecond / 1000.0;
}

std::optional<double> stampSeconds(std::string_view stamp)
{
    LocalTime time;
    int length = 0;
    const std::string text(stamp);
    // %n is not counted among the six fields: it stores the characters read. Without the closing
    // bracket length stays 0, and trailing text makes it too short.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d(%2d-%2d-%2d)%n", &time.year, &time.month, &time.day, &time.hour,
                    &time.minute, &time.second, &length) != 6 ||
        length != static_cast<int>(text.size()))
        return std::nullopt;
    return localSeconds(time);
}

std::optional<std::int64_t> dayStart(std::string_view day)
{
    const std::optional<double> start = stampSeconds(std::string(day) + "(00-00-00)");
    return start ? std::optional(static_cast<std::int64_t>(*start)) : std::nullopt;
}

}  // namespace varnok
