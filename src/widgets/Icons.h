#pragma once

#include <QIcon>

#include <string_view>

namespace varnok {

// The program's own picture: a small camera, for the window and the tray.
QIcon monitorIcon();

// The 16 x 16 picture of a button of the monitor window, by its name and
// caption: the start button shows stop while its caption says so.
QIcon buttonIcon(std::string_view buttonName, std::string_view caption);

}  // namespace varnok
