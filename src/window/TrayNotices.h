#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok {

// What the notification area says while the window is hidden there: a
// notice when a change starts a recording, at most one each 30 s, and a
// tooltip with the monitor's state and the last event, each event named in
// Chinese. On the window's thread.
class TrayNotices {
public:
    static constexpr std::int64_t kQuietMs = 30000;

    // The notice's text for an event of the event hook at nowMs, if it
    // deserves one.
    std::optional<QString> noticeFor(const std::vector<std::string>& event, std::int64_t nowMs, bool windowHidden);
    QString toolTip(std::string_view state) const;

private:
    std::optional<std::int64_t> lastNoticeMs_;
    std::string lastEvent_;
};

}  // namespace varnok
