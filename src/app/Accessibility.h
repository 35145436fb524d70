#pragma once

#include "controls/Bounds.h"

#include <QWidget>

#include <vector>

namespace varnok {

// Names for assistive tools such as screen readers: each field and slider
// is called by the caption it stands beside (whose label points at it), and
// each value shown in a label says what it is the value of.
void nameControls(QWidget& window);

// Tab goes through the controls in reading order: the left column first,
// then frame after frame (frames in reading order), row after row inside.
void orderTabs(QWidget& window, const std::vector<Bounds>& frames);

}  // namespace varnok
