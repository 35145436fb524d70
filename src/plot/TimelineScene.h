#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// The measures over a stretch of time against the thresholds, as a picture
// laid out once and drawn by whichever painter shows it (a PNG or SVG file,
// the event browser), so that they all show the same.

// One measurement, or the highest of one second; times in seconds.
struct TimelineSample {
    double time = 0;
    int score = 0;
    int product = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;
};

// A stretch counted as change, shaded.
struct TimelineSpan {
    double from = 0;
    double to = 0;
};

struct TimelineData {
    double from = 0;
    double to = 0;
    std::vector<TimelineSample> samples;  // by time
    std::vector<TimelineSpan> spans;
    // Time labels count from here: 0 for seconds into a video, a day's
    // start for its time of day.
    double clockOrigin = 0;
};

struct PlotColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const PlotColour&) const = default;
};

struct PlotPoint {
    double x = 0;
    double y = 0;
};

struct PlotRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    PlotColour colour;
};

struct PlotPolyline {
    std::vector<PlotPoint> points;
    PlotColour colour;
    double width = 1;
    bool dashed = false;
};

// Text whose baseline starts at `at`.
struct PlotLabel {
    PlotPoint at;
    std::string text;
    PlotColour colour;
};

// Pixels from the top left; drawn in this order: background, rects, lines,
// labels.
struct TimelineScene {
    int width = 0;
    int height = 0;
    PlotColour background;
    std::vector<PlotRect> rects;
    std::vector<PlotPolyline> lines;
    std::vector<PlotLabel> labels;
};

// Shades the spans within [data.from, data.to] over the plot area's height,
// then the lines in this order: the frame, the ticks, the score's and the
// product's thresholds (dashed), the score, the product; labels of whole
// seconds ("m:ss" or "h:mm:ss") below and of values on the left. Colours and
// sizes are in plot/TimelineLook.h, where a time or value falls in
// plot/TimelineMapping.h. A plain function: any thread.
TimelineScene layoutTimeline(const TimelineData& data, int width, int height);

}  // namespace varnok
