#pragma once

#include <functional>
#include <string>

namespace varnok {

// The raster's own font for the labels, so that no font library is needed:
// digits, ':', '.' and '-' on a 3 x 5 grid of 2-pixel squares, kLabelAdvance
// pixels apart and kLabelHeight high. Other characters leave a blank.
// Calls `dot(x, y)` for each pixel of `text` whose baseline starts at
// (left, baseline). Any thread.
void drawDigits(const std::string& text, int left, int baseline, const std::function<void(int x, int y)>& dot);

}  // namespace varnok
