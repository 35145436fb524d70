/*
 * Paints a scene into a new picture by testing pixel centres against each shape. Rects come first,
 * then lines, then labels, and a later shape overwrites an earlier one where they meet. Lines are
 * painted segment by segment, with the distance from the line's start carried along.
 */
#include "plot/RasterPainter.h"

#include "plot/DigitFont.h"
#include "plot/TimelineLook.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnok {
namespace {

// The first and one past the last pixel whose centre lies in [low, high),
// within [0, size).
std::pair<int, int> pixelsBetween(double low, double high, int size)
{
    // Bounds 1.2 and 3.7 give {1, 4}: pixels 1 to 3, with centres 1.5 to 3.5. The half-open range
    // keeps two rects that share an edge from both claiming a pixel. Bounds wholly outside give an
    // empty range, never a reversed one.
    const double first = std::max(0.0, std::ceil(low - 0.5));
    const double end = std::min(static_cast<double>(size), std::ceil(high - 0.5));
    return {static_cast<int>(first), static_cast<int>(std::max(first, end))};
}

void fillRect(RgbPicture& picture, const PlotRect& rect)
{
    const auto [left, right] = pixelsBetween(rect.x, rect.x + rect.width, picture.width);
    const auto [top, bottom] = pixelsBetween(rect.y, rect.y + rect.height, picture.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            picture.set(x, y, rect.colour);
}

// One segment of a polyline that starts `along` pixels from the line's first
// point, for the dashes.
void drawSegment(RgbPicture& picture, const PlotPolyline& line, PlotPoint a, PlotPoint b, double along)
{
    const double reach = line.width / 2;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    const double length = std::sqrt(lengthSquared);
    // Centres right on the edge count as inside.
    const double edge = reach + 1e-9;
    // pixelsBetween leaves out a centre on its high bound, so only that side needs the tolerance.
    const auto [left, right] = pixelsBetween(std::min(a.x, b.x) - reach, std::max(a.x, b.x) + edge, picture.width);
    const auto [top, bottom] = pixelsBetween(std::min(a.y, b.y) - reach, std::max(a.y, b.y) + edge, picture.height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double cx = x + 0.5 - a.x, cy = y + 0.5 - a.y;
            // t is the nearest point's place on the segment, 0 at a and 1 at b; the clamp makes
            // the ends round. A segment without length stays at a and paints a disc.
            const double t = lengthSquared > 0 ? std::clamp((cx * dx + cy * dy) / lengthSquared, 0.0, 1.0) : 0.0;
            if (std::hypot(cx - t * dx, cy - t * dy) > edge)
                continue;
            if (line.dashed && std::fmod(along + t * length, kDashOn + kDashOff) >= kDashOn)
                continue;
            picture.set(x, y, line.colour);
        }
    }
}

void drawLine(RgbPicture& picture, const PlotPolyline& line)
{
    if (line.points.size() == 1)
        drawSegment(picture, line, line.points[0], line.points[0], 0);
    double along = 0;
    for (std::size_t i = 1; i < line.points.size(); ++i) {
        const PlotPoint a = line.points[i - 1], b = line.points[i];
        drawSegment(picture, line, a, b, along);
        // Adding up the lengths lets the dash pattern run on across corners instead of restarting
        // at each point.
        along += std::hypot(b.x - a.x, b.y - a.y);
    }
}

void drawLabel(RgbPicture& picture, const PlotLabel& label)
{
    drawDigits(label.text, static_cast<int>(std::lround(label.at.x)), static_cast<int>(std::lround(label.at.y)),
               [&](int x, int y) { picture.set(x, y, label.colour); });
}

}  // namespace

RgbPicture paintTimeline(const TimelineScene& scene)
{
    RgbPicture picture(scene.width, scene.height, scene.background);
    for (const PlotRect& rect : scene.rects)
        fillRect(picture, rect);
    for (const PlotPolyline& line : scene.lines)
        drawLine(picture, line);
    for (const PlotLabel& label : scene.labels)
        drawLabel(picture, label);
    return picture;
}

}  // namespace varnok
