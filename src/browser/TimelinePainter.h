#pragma once

#include "plot/TimelineScene.h"

#include <QPainter>

namespace varnok {

// Draws the scene as laid out, in its pixels, from the painter's origin; on
// whichever thread the painter is used.
void paintTimelineScene(QPainter& painter, const TimelineScene& scene);

}  // namespace varnok
