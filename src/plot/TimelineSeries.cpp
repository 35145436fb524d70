/*
 * Turns a timeline's samples into four lines of seconds against values, before any scaling to
 * pixels. joined() links the measures sample to sample, steps() draws the thresholds as stairs,
 * and both pass their line through cutTo(). That needs the samples in time order, as it compares
 * each point with the one before.
 */
#include "plot/TimelineSeries.h"

#include <algorithm>

namespace varnok {
namespace {

using SampleValue = int TimelineSample::*;

// The line from a to b read at x: from (0, 10) to (4, 30), x = 1 gives 10 + 1/4 * 20 = 15. a.x and
// b.x must differ, which cutTo()'s strict comparisons ensure.
PlotPoint crossing(const PlotPoint& a, const PlotPoint& b, double x)
{
    return {x, a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y)};
}

// Points come in time order; a segment that crosses an edge is cut there.
std::vector<PlotPoint> cutTo(const std::vector<PlotPoint>& line, double from, double to)
{
    std::vector<PlotPoint> kept;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const PlotPoint& point = line[i];
        if (i > 0) {
            const PlotPoint& before = line[i - 1];
            // Both edges are tried, so samples at 2 and 12 alone still give a line across 5 to 10.
            // A point exactly on an edge is left to the range test below, or it would be added
            // twice.
            for (double edge : {from, to})
                if (before.x < edge && edge < point.x)
                    kept.push_back(crossing(before, point, edge));
        }
        if (point.x >= from && point.x <= to)
            kept.push_back(point);
    }
    return kept;
}

std::vector<PlotPoint> joined(const TimelineData& data, SampleValue value)
{
    std::vector<PlotPoint> line;
    line.reserve(data.samples.size());
    for (const TimelineSample& sample : data.samples)
        line.push_back({sample.time, static_cast<double>(sample.*value)});
    return cutTo(line, data.from, data.to);
}

std::vector<PlotPoint> steps(const TimelineData& data, SampleValue threshold)
{
    const auto& samples = data.samples;
    if (samples.empty())
        return {};
    std::vector<PlotPoint> line{{samples[0].time, static_cast<double>(samples[0].*threshold)}};
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const int held = samples[i - 1].*threshold;
        const int next = samples[i].*threshold;
        if (next != held) {
            // Two points at one time make an upright step: 20, 20, 30 at 0, 1, 2 s with data.to at
            // 5 give (0, 20), (2, 20), (2, 30), (5, 30).
            line.push_back({samples[i].time, static_cast<double>(held)});
            line.push_back({samples[i].time, static_cast<double>(next)});
        }
    }
    // The later of the two times, so that the line never runs backwards when the last sample lies
    // after data.to.
    line.push_back({std::max(samples.back().time, data.to), static_cast<double>(samples.back().*threshold)});
    return cutTo(line, data.from, data.to);
}

}  // namespace

double TimelineSeries::highest() const
{
    double top = 0;
    for (const auto* line : {&score, &product, &scoreThreshold, &productThreshold})
        for (const PlotPoint& point : *line)
            top = std::max(top, point.y);
    return top;
}

TimelineSeries timelineSeries(const TimelineData& data)
{
    return {joined(data, &TimelineSample::score), joined(data, &TimelineSample::product),
            steps(data, &TimelineSample::scoreThreshold), steps(data, &TimelineSample::productThreshold)};
}

}  // namespace varnok
