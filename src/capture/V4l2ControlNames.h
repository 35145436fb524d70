#pragma once

#include <cstdint>
#include <string>

namespace varnok {

// A V4L2 control's name as the camera-settings panel shows it: Chinese for
// the common settings, with the driver's own English in parentheses (the
// words its documentation uses), "亮度 (Brightness)"; the driver's name for
// the rest. Any thread.
std::string shownControlName(std::uint32_t id, const std::string& driverName);
// A menu item the same way: "手動 (Manual Mode)", "50 Hz" as it is.
std::string shownMenuItem(const std::string& driverName);

}  // namespace varnok
