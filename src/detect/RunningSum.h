#pragma once

#include <cstddef>
#include <cstdint>

namespace varnok {

// The single-precision running sum of the levels, added one after the other
// from the first: bit for bit what `float sum = 0; sum += level;` gives.
float runningSum(const std::uint8_t* levels, std::size_t count);

}  // namespace varnok
