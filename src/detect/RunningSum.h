#pragma once

#include <cstddef>
#include <cstdint>

namespace varnok {

// The single-precision running sum of the levels, added one after the other
// from the first to `sum`: bit for bit what `sum += level;` for each gives.
// `sum` is itself such a sum (0 for a new one), so that a picture can be
// summed a part at a time.
float runningSum(const std::uint8_t* levels, std::size_t count, float sum = 0.0f);

}  // namespace varnok
