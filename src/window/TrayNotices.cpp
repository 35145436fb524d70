/*
 * Turns the event hook's words into at most one tray notice per quiet period, and keeps the last
 * event for the tooltip, which gains a second line once an event was seen.
 */
#include "window/TrayNotices.h"

#include "host/QtText.h"
#include "monitor/WindowTexts.h"

namespace varnok {
namespace {

bool startsARecording(const std::string& event)
{
    return event == "snapshot" || event == "clip-start" || event == "recording-start";
}

}  // namespace

std::optional<QString> TrayNotices::noticeFor(const std::vector<std::string>& event, std::int64_t nowMs,
                                              bool windowHidden)
{
    if (event.size() < 2)
        return std::nullopt;
    lastEvent_ = std::string(eventWord(event[0])) + " " + event[1];
    // After a notice at 10000 ms, an event at 39999 stays silent and one at 40000 is told.
    if (!windowHidden || !startsARecording(event[0]) || (lastNoticeMs_ && nowMs - *lastNoticeMs_ < kQuietMs))
        return std::nullopt;
    lastNoticeMs_ = nowMs;
    return toQString(lastEvent_);
}

QString TrayNotices::toolTip(std::string_view state) const
{
    QString tip = QStringLiteral("Varnok ") + toQString(state);
    if (!lastEvent_.empty())
        tip += QStringLiteral("\n最近事件 ") + toQString(lastEvent_);
    return tip;
}

}  // namespace varnok
