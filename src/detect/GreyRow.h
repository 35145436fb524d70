#pragma once

#include <cstdint>

namespace varnok {

// Rows between 24-bit and grey pixels; each picks the AVX2 version on
// processors that have it.

// Grey levels of one row of blue-green-red pixels, greyLevel() for each.
void greyRow(const std::uint8_t* bgr, std::uint8_t* grey, int width);

// How a row is written: into the caches, or past them for a picture that is
// not read again soon and is too large to stay there anyway.
enum class Store { cached, streamed };

// The other way: blue = green = red = the grey level, for each pixel.
void spreadGreyRow(const std::uint8_t* grey, std::uint8_t* bgr, int width, Store store = Store::cached);

}  // namespace varnok
