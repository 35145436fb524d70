#pragma once

#include "controls/Bounds.h"

#include <QString>
#include <QWidget>

#include <vector>

namespace varnok {

// Names for assistive tools such as screen readers: each field and slider
// is called by the caption it stands beside (whose label points at it), and
// each value shown in a label says what it is the value of.
void nameControls(QWidget& window);

// A control of a window of the program's own: the name scripts and tests
// find it by, and the one assistive tools speak.
void nameControl(QWidget& control, const char* objectName, const QString& spoken);

// Tab goes through the controls in reading order (the left column, then
// frame after frame in reading order, row after row inside), starting at
// the control named `first`, which also has the focus when the window
// opens: the one a user comes to the window for. After the last control in
// reading order Tab goes around to the first. Both on the window's thread.
void orderTabs(QWidget& window, const std::vector<Bounds>& frames, const QString& first);

}  // namespace varnok
