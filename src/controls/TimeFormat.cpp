#include "controls/TimeFormat.h"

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

}  // namespace varnok
