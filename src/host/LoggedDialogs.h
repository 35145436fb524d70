#pragma once

#include "capture/CaptureDialogs.h"
#include "controls/Dialogs.h"
#include "host/JournalLines.h"
#include "monitor/UserActivity.h"

#include <functional>
#include <string_view>

namespace varnok {

// The boxes and dialogs of a program that nobody sits in front of: a box's
// text goes to the activity log (an error box's at the error priority), a
// dialog is cancelled, and there is no screen to keep awake. Window's
// thread only.
class LoggedDialogs : public Dialogs, public CaptureDialogs, public UserActivity {
public:
    explicit LoggedDialogs(JournalLines& journal) : journal_(journal) {}

    // Where a box's text goes, once the log exists.
    std::function<void(std::string_view)> log;

    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    void noticeBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    std::string chooseFolder(std::string_view, std::string_view) override { return {}; }
    void desktopNotice(std::string_view, std::string_view) override {}

    std::optional<int> chooseSource(const std::vector<SourceEntry>&, int, CameraControls*) override
    {
        return std::nullopt;
    }
    std::optional<FrameSize> chooseFrameSize(const std::vector<OfferedSize>&, FrameSize) override
    {
        return std::nullopt;
    }
    std::optional<Compression> chooseCompression(const Compression&) override { return std::nullopt; }

    void pulse() override {}

private:
    JournalLines& journal_;
};

}  // namespace varnok
