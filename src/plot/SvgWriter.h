#pragma once

#include "plot/TimelineScene.h"

#include <string>

namespace varnok {

// The scene as an SVG document of its size in pixels, drawn in the scene's
// order: the background as the first rect, then the rects, the lines as
// polylines (a dashed one with stroke-dasharray kDashOn kDashOff) and the
// labels as <text> in a monospace font. Any thread.
std::string timelineSvg(const TimelineScene& scene);

}  // namespace varnok
