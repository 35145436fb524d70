#pragma once

#include "plot/TimelineScene.h"

#include <vector>

namespace varnok {

// The lines of a timeline in seconds (x) and values (y), before they are
// mapped to pixels: the measures joined sample to sample, each threshold held
// from its sample until it changes (the last one until data.to), all cut to
// [data.from, data.to]. Plain values: any thread.
struct TimelineSeries {
    std::vector<PlotPoint> score;
    std::vector<PlotPoint> product;
    std::vector<PlotPoint> scoreThreshold;
    std::vector<PlotPoint> productThreshold;

    // The highest value on any of the lines; 0 when they are empty.
    double highest() const;
};

TimelineSeries timelineSeries(const TimelineData& data);

}  // namespace varnok
