#include "plot/TimelineMapping.h"

#include <algorithm>

namespace varnok {
namespace {

// Room for the value labels on the left and the time labels below; half a
// time label sticks out on the right.
constexpr double kLeftMargin = 56;
constexpr double kRightMargin = 32;
constexpr double kTopMargin = 12;
constexpr double kBottomMargin = 30;

}  // namespace

TimelineMapping timelineMapping(const TimelineData& data, int width, int height)
{
    return timelineMapping(data, timelineSeries(data), width, height);
}

TimelineMapping timelineMapping(const TimelineData& data, const TimelineSeries& series, int width, int height)
{
    TimelineMapping map;
    map.left = kLeftMargin;
    map.top = kTopMargin;
    map.width = std::max(1.0, width - kLeftMargin - kRightMargin);
    map.height = std::max(1.0, height - kTopMargin - kBottomMargin);
    map.from = data.from;
    map.to = data.to > data.from ? data.to : data.from + 1;
    map.valueTop = std::max(1.0, series.highest() * 1.1);
    return map;
}

}  // namespace varnok
