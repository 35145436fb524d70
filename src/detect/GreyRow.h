#pragma once

#include <cstdint>

namespace varnok {

// Grey levels of one row of blue-green-red pixels, greyLevel() for each.
// Picks the AVX2 version on processors that have it.
void greyRow(const std::uint8_t* bgr, std::uint8_t* grey, int width);

}  // namespace varnok
