/*
 * Turns a scene into SVG text by joining one element per shape in painting order, as SVG draws
 * later elements over earlier ones. Coordinates and sizes of the shapes go through number, and
 * colours through colour, so that both are written the same way throughout.
 */
#include "plot/SvgWriter.h"

#include "plot/TimelineLook.h"

#include <charconv>
#include <cstdio>

namespace varnok {
namespace {

// Two decimals at most, without the locale's decimal sign.
std::string number(double value)
{
    char text[64];
    // The result is not null-terminated, so end marks its length. A value too long for the buffer
    // is written as 0.
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    if (error != std::errc())
        return "0";
    std::string written(text, end);
    // 12.50 becomes 12.5 and 100.00 becomes 100: the decimal point stops the loop before the whole
    // part's zeros. -0.001 comes out as -0.00, is cut to -0 and ends as 0.
    while (written.ends_with('0'))
        written.pop_back();
    if (written.ends_with('.'))
        written.pop_back();
    return written == "-0" ? "0" : written;
}

std::string colour(PlotColour c)
{
    // Room for '#', six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Going character by character keeps the & of an inserted entity from being escaped again.
        // Quotes may stay, as the result is used only between tags.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string rect(double x, double y, double width, double height, PlotColour fill)
{
    return "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(width) + "\" height=\"" +
           number(height) + "\" fill=\"" + colour(fill) + "\"/>\n";
}

std::string polyline(const PlotPolyline& line)
{
    std::string points;
    // The blank goes before each pair but the first, as in 0,0 10,5.5.
    for (const PlotPoint& point : line.points)
        points += (points.empty() ? "" : " ") + number(point.x) + "," + number(point.y);
    std::string element = "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour(line.colour) +
                          "\" stroke-width=\"" + number(line.width) +
                          "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
    if (line.dashed)
        element += " stroke-dasharray=\"" + number(kDashOn) + " " + number(kDashOff) + "\"";
    return element + "/>\n";
}

std::string text(const PlotLabel& label)
{
    return "<text x=\"" + number(label.at.x) + "\" y=\"" + number(label.at.y) + "\" fill=\"" + colour(label.colour) +
           "\" font-family=\"monospace\" font-size=\"13\">" + escaped(label.text) + "</text>\n";
}

}  // namespace

std::string timelineSvg(const TimelineScene& scene)
{
    const std::string width = std::to_string(scene.width), height = std::to_string(scene.height);
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                      "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    svg += rect(0, 0, scene.width, scene.height, scene.background);
    for (const PlotRect& shade : scene.rects)
        svg += rect(shade.x, shade.y, shade.width, shade.height, shade.colour);
    for (const PlotPolyline& line : scene.lines)
        svg += polyline(line);
    for (const PlotLabel& label : scene.labels)
        svg += text(label);
    return svg + "</svg>\n";
}

}  // namespace varnok
