#pragma once

#include "plot/TimelineScene.h"
#include "plot/TimelineSeries.h"

namespace varnok {

// Where a time and a value fall in a picture of a timeline. The plot area is
// in pixels from the picture's top left; time runs left to right from `from`
// to `to`, values bottom to top from 0 to `valueTop`. Plain values: any
// thread.
struct TimelineMapping {
    double left = 0;
    double top = 0;
    double width = 1;
    double height = 1;
    double from = 0;
    double to = 1;        // always after from
    double valueTop = 1;  // always above 0

    double right() const { return left + width; }
    double bottom() const { return top + height; }
    double xOf(double seconds) const { return left + (seconds - from) / (to - from) * width; }
    double yOf(double value) const { return bottom() - value / valueTop * height; }
};

// The mapping layoutTimeline() uses for the same data and picture size: the
// plot area inside margins for the labels, [data.from, data.to] across it
// (one second when that is empty) and values from 0 to a tenth above the
// highest measure or threshold drawn (1 when there is none).
TimelineMapping timelineMapping(const TimelineData& data, int width, int height);
TimelineMapping timelineMapping(const TimelineData& data, const TimelineSeries& series, int width, int height);

}  // namespace varnok
