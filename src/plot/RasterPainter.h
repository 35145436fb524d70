#pragma once

#include "plot/RgbPicture.h"
#include "plot/TimelineScene.h"

namespace varnok {

// The scene in pixels, without smoothing so that every pixel has exactly one
// of the scene's colours: a pixel takes a shape's colour when its centre lies
// inside the shape (a line is every point within half its width of it, with
// round ends; a dashed one is on for kDashOn pixels along it, off for
// kDashOff). Labels are drawn in the built-in digit font (DigitFont.h),
// rounded to whole pixels. Any thread; the picture is the caller's.
RgbPicture paintTimeline(const TimelineScene& scene);

}  // namespace varnok
