/*
 * Turns timeline data into a scene of rects, lines and labels in pixels. The series and the
 * mapping are worked out first, and the helpers then use that one mapping, so shades, axes and
 * curves line up. Each helper appends to the scene, and the call order decides what lies on top
 * within a list: the thresholds go in before the measured curves.
 */
#include "plot/TimelineLook.h"
#include "plot/TimelineMapping.h"
#include "plot/TimelineScene.h"
#include "plot/TimelineTicks.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace varnok {
namespace {

constexpr double kTickLength = 4;
constexpr double kLabelGap = 4;
// Labels are spaced at least this far apart.
constexpr int kPixelsPerTimeTick = 100;
constexpr int kPixelsPerValueTick = 40;
constexpr double kShortestSpan = 1;
// Lines with more points than this many a pixel column are thinned.
constexpr std::size_t kThinningFactor = 4;

void addSpans(TimelineScene& scene, const TimelineData& data, const TimelineMapping& map)
{
    for (const TimelineSpan& span : data.spans) {
        // With a map from 10 to 20, a span 5 to 12 is cut to 10 to 12. One from 5 to 10 only
        // touches the edge and is dropped, while one from 15 to 15 passes and gets kShortestSpan
        // as its width.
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
    // The first corner is repeated to close the outline.
    scene.lines.push_back({{{l, t}, {r, t}, {r, b}, {l, b}, {l, t}}, kPlotFrame, kFrameWidth, false});
}

void addTick(TimelineScene& scene, PlotPoint from, PlotPoint to)
{
    scene.lines.push_back({{from, to}, kPlotFrame, kFrameWidth, false});
}

double textWidth(const std::string& text)
{
    // Counts bytes, so it fits text of one-byte characters.
    return static_cast<double>(text.size()) * kLabelAdvance;
}

void addTimeAxis(TimelineScene& scene, const TimelineMapping& map, double clockOrigin)
{
    // A plot 640 pixels wide asks for at most 6 time ticks; a narrow one still asks for 2.
    const int most = std::max(2, static_cast<int>(map.width) / kPixelsPerTimeTick);
    const double y = map.bottom();
    for (double seconds : timeTicks(map.from, map.to, most)) {
        const double x = map.xOf(seconds);
        addTick(scene, {x, y}, {x, y + kTickLength});
        // Ticks are placed by the data's seconds; clockOrigin shifts just the label.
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
        // Starting a text width further left right-aligns the numbers, with the gap before the
        // tick.
        const double start = x - kTickLength - kLabelGap - textWidth(text);
        // The baseline is the digits' lower edge, so half a label height below y centres them on
        // the tick.
        scene.labels.push_back({{start, y + kLabelHeight / 2}, text, kPlotText});
    }
}

// Far more points than pixel columns (a day of seconds) draw as each
// column's first, lowest, highest and last point do, in their order.
std::vector<PlotPoint> thinned(const std::vector<PlotPoint>& points)
{
    std::vector<PlotPoint> kept;
    // No index equals points.size(), so the first pick is kept.
    std::size_t last = points.size();
    for (std::size_t begin = 0, end = 0; begin < points.size(); begin = end) {
        const double column = std::floor(points[begin].x);
        std::size_t low = begin;
        std::size_t high = begin;
        for (end = begin; end < points.size() && std::floor(points[end].x) == column; ++end) {
            if (points[end].y < points[low].y)
                low = end;
            if (points[end].y > points[high].y)
                high = end;
        }
        // The four picks never run backwards, so comparing with the last one drops all repeats.
        // For y values 5, 9, 2, 7 in one column, high is index 1 and low index 2, and 0, 1, 2, 3
        // are kept; for 5, 5, 5 just 0 and 2.
        for (const std::size_t pick : {begin, std::min(low, high), std::max(low, high), end - 1})
            if (pick != last)
                kept.push_back(points[last = pick]);
    }
    return kept;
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
    // At a width of 600, more than 2400 points are thinned. max keeps a zero or negative width
    // from reaching the cast.
    if (mapped.points.size() > kThinningFactor * static_cast<std::size_t>(std::max(1.0, map.width)))
        mapped.points = thinned(mapped.points);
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
