#pragma once

#include <optional>
#include <string>

namespace varnok {

// Where a file the monitor named stands among the others: its stamp
// "2008-03-05(09-07-03)", then its "-n" (0 without one). Stamps of the same
// length sort as their times do.
struct EventFileKey {
    std::string stamp;
    unsigned long number = 0;
    auto operator<=>(const EventFileKey&) const = default;
};

// The key of a name the monitor gives its snapshots and recordings,
// 2008-03-05(09-07-03).jpg, 2008-03-05(09-07-03)-2.avi; nothing for any
// other name.
std::optional<EventFileKey> eventFileKey(const std::string& fileName);

}  // namespace varnok
