/*
 * Formats times as text with fixed patterns, zero-padding through snprintf into local buffers.
 */
#include "controls/TimeFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace varnok {

std::string statusBarTime(const LocalTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日%02d點%02d分%02d秒", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string eventStamp(const LocalTime& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d(%02d-%02d-%02d)", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string playingTime(double seconds)
{
    // Rounds to the nearest millisecond before cutting to seconds: 2.9996 becomes 3000 and shows
    // 00:03, while 2.9994 becomes 2999 and shows 00:02. Times below zero show 00:00.
    const long long whole = std::max(0LL, std::llround(seconds * 1000)) / 1000;
    char text[32];
    if (whole < 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace varnok
