#pragma once

#include <string>
#include <vector>

namespace varnok {

// Where the axes of a timeline are labelled. Plain functions: any thread.

// Whole multiples of a round number of seconds (1, 2, 5, 10, 15, 30 s, 1, 2,
// 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h, then days doubling) in [from, to]: the
// smallest such step that gives at most `most` of them.
std::vector<double> timeTicks(double from, double to, int most);

// 0 and whole multiples of a step of 1, 2 or 5 times a power of ten (at
// least 1) up to `top`: the smallest step that gives at most `most` of them.
std::vector<double> valueTicks(double top, int most);

// A time in seconds as "m:ss", or "h:mm:ss" from an hour on, rounded to the
// second.
std::string clockText(double seconds);

}  // namespace varnok
