// A stand-in for the plot library's timeline layout, until that library is
// merged: the spans as shaded columns and the scores as a line, over the
// whole width. Remove once layoutTimeline is linked from src/plot.
#include "plot/TimelineScene.h"

#include <algorithm>

namespace varnok {

TimelineScene layoutTimeline(const TimelineData& data, int width, int height)
{
    TimelineScene scene{width, height, {255, 255, 255}, {}, {}, {}};
    const double seconds = std::max(1.0, data.to - data.from);
    const auto x = [&](double time) { return (time - data.from) / seconds * width; };
    for (const TimelineSpan& span : data.spans)
        scene.rects.push_back(
            {x(span.from), 0, std::max(1.0, x(span.to) - x(span.from)), double(height), {255, 210, 210}});
    PlotPolyline scores{{}, {0, 0, 200}, 1, false};
    for (const TimelineSample& sample : data.samples)
        scores.points.push_back({x(sample.time), height - std::min(double(height), double(sample.score))});
    scene.lines.push_back(std::move(scores));
    return scene;
}

}  // namespace varnok
