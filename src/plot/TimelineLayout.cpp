#include "plot/TimelineLook.h"
#include "plot/TimelineMapping.h"
#include "plot/TimelineScene.h"
#include "plot/TimelineTicks.h"

#include <algorithm>

namespace varnok {
namespace {

constexpr double kTickLength = 4;
constexpr double kLabelGap = 4;
// Labels are spaced at least this far apart.
constexpr int kPixelsPerTimeTick = 100;
constexpr int kPixelsPerValueTick = 40;
constexpr double kShortestSpan = 1;

void addSpans(TimelineScene& scene, const TimelineData& data, const TimelineMapping& map)
{
    for (const TimelineSpan& span : data.spans) {
        const double from = std::max(span.from, map.from);
        const double to = std::min(span.to, map.to);
        // A moment's change still shows, however long the stretch.
        if (to > from || (to == from && span.from == span.to))
            scene.rects.push_back({map.xOf(from), map.top, std::max(kShortestSpan, map.xOf(to) - map.xOf(from)),
                                   map.height, kChangeShade});
    }
}

void addFrame(TimelineScene& scene, const TimelineMapping& map)
{
    const double l = map.left, t = map.top, r = map.right(), b = map.bottom();
    scene.lines.push_back({{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}, kPlotFrame, kFrameWidth, false});
}

void addTick(TimelineScene& scene, PlotPoint from, PlotPoint to)
{
    scene.lines.push_back({{from, to}, kPlotFrame, kFrameWidth, false});
}

double textWidth(const std::string& text)
{
    return static_cast<double>(text.size()) * kLabelAdvance;
}

void addTimeAxis(TimelineScene& scene, const TimelineMapping& map, double clockOrigin)
{
    const int most = std::max(2, static_cast<int>(map.width) / kPixelsPerTimeTick);
    const double y = map.bottom();
    for (double seconds : timeTicks(map.from, map.to, most)) {
        const double x = map.xOf(seconds);
        addTick(scene, {x, y}, {x, y + kTickLength});
        const std::string text = clockText(seconds - clockOrigin);
        const double baseline = y + kTickLength + kLabelGap + kLabelHeight;
        scene.labels.push_back({{x - textWidth(text) / 2, baseline}, text, kPlotText});
    }
}

void addValueAxis(TimelineScene& scene, const TimelineMapping& map)
{
    const int most = std::max(2, static_cast<int>(map.height) / kPixelsPerValueTick);
    const double x = map.left;
    for (double value : valueTicks(map.valueTop, most)) {
        const double y = map.yOf(value);
        addTick(scene, {x - kTickLength, y}, {x, y});
        const std::string text = std::to_string(static_cast<long long>(value));
        const double start = x - kTickLength - kLabelGap - textWidth(text);
        scene.labels.push_back({{start, y + kLabelHeight / 2}, text, kPlotText});
    }
}

void addLine(TimelineScene& scene, const std::vector<PlotPoint>& line, const TimelineMapping& map,
             PlotColour colour, double width, bool dashed)
{
    if (line.empty())
        return;
    PlotPolyline mapped{{}, colour, width, dashed};
    mapped.points.reserve(line.size());
    for (const PlotPoint& point : line)
        mapped.points.push_back({map.xOf(point.x), map.yOf(point.y)});
    scene.lines.push_back(std::move(mapped));
}

}  // namespace

TimelineScene layoutTimeline(const TimelineData& data, int width, int height)
{
    const TimelineSeries series = timelineSeries(data);
    const TimelineMapping map = timelineMapping(data, series, width, height);
    TimelineScene scene{std::max(0, width), std::max(0, height), kPlotBackground, {}, {}, {}};
    addSpans(scene, data, map);
    addFrame(scene, map);
    addTimeAxis(scene, map, data.clockOrigin);
    addValueAxis(scene, map);
    addLine(scene, series.scoreThreshold, map, kScoreThresholdColour, kThresholdWidth, true);
    addLine(scene, series.productThreshold, map, kProductThresholdColour, kThresholdWidth, true);
    addLine(scene, series.score, map, kScoreColour, kMeasureWidth, false);
    addLine(scene, series.product, map, kProductColour, kMeasureWidth, false);
    return scene;
}

}  // namespace varnok
