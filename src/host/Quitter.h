#pragma once

#include "monitor/TForm1.h"

#include <functional>
#include <string_view>
#include <utility>

namespace varnok {

// Ends the program the same way whoever asks (the window's 關閉, the
// notification area's menu, a signal): one log line saying why, recordings
// cut short whole with their end events, the last words (the settings
// written), every box closed and every event loop ended. Closing a box, or
// the last visible window, ends nothing. Window's thread only.
class Quitter {
public:
    // `closeAll` closes every box and dialog open, and keeps any more from
    // opening; a program without boxes passes nothing.
    explicit Quitter(TForm1& form, std::function<void()> closeAll = {}) : form_(form), closeAll_(std::move(closeAll)) {}

    void request(std::string_view why);
    // Once asked, the main event loop is not to be started.
    bool requested() const { return requested_; }

    std::function<void()> lastWords;

private:
    TForm1& form_;
    std::function<void()> closeAll_;
    bool requested_ = false;
};

// Why, for the log line: "收到訊號 SIGTERM".
std::string signalReason(int signal);

}  // namespace varnok
