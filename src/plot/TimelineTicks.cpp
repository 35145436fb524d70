/*
 * Picks round places for axis labels and writes times as clock text. Both tick functions try steps
 * from small to large, count the multiples each would give, and build the list only for the first
 * step that gives few enough.
 */
#include "plot/TimelineTicks.h"

#include <cmath>
#include <cstdio>

namespace varnok {
namespace {

constexpr double kTimeSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,  600,
                                 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

// How many multiples of step lie in [from, to]: 3 to 11 by 5 gives 2 - 1 + 1 = 2, for 5 and 10.
double countOf(double from, double to, double step)
{
    return std::floor(to / step) - std::ceil(from / step) + 1;
}

std::vector<double> multiples(double from, double to, double step)
{
    std::vector<double> ticks;
    // Each tick is multiplied out from k, not added up, so rounding errors don't pile up along the
    // axis.
    for (double k = std::ceil(from / step); k * step <= to; ++k)
        ticks.push_back(k * step);
    return ticks;
}

}  // namespace

std::vector<double> timeTicks(double from, double to, int most)
{
    // Written as a negation so that NaN is turned away too.
    if (!(to >= from) || most < 1)
        return {};
    double step = 0;
    for (double candidate : kTimeSteps) {
        step = candidate;
        if (countOf(from, to, step) <= most)
            return multiples(from, to, step);
    }
    while (countOf(from, to, step) > most)
        step *= 2;
    return multiples(from, to, step);
}

std::vector<double> valueTicks(double top, int most)
{
    if (!(top >= 0) || most < 2)
        return {0};
    // Starts at the power of ten at or below top / most, but at least 1: for 230 and 5 that is 10,
    // where steps of 10 and 20 give 24 and 12 ticks and 50 gives the 5 wanted. A top of 0 makes
    // the logarithm minus infinity, which the inner max lifts to 0.
    const double power = std::pow(10, std::max(0.0, std::floor(std::log10(top / most))));
    for (double step : {power, 2 * power, 5 * power})
        if (std::floor(top / step) + 1 <= most)
            return multiples(0, top, step);
    // Ten times a power of ten no more than top / most is more than that:
    // always few enough.
    return multiples(0, top, 10 * power);
}

std::string clockText(double seconds)
{
    const long long whole = std::llround(std::fabs(seconds));
    // The sign follows the rounded value: -0.5 becomes "-0:01", while -0.4 is "0:00" without a
    // minus.
    const char* sign = seconds <= -0.5 ? "-" : "";
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", sign, whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%s%lld:%02lld", sign, whole / 60, whole % 60);
    return text;
}

}  // namespace varnok
