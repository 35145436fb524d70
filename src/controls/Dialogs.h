#pragma once

#include <string>
#include <string_view>

namespace varnok {

enum class BoxIcon { None, Question, Stop };

// Boxes of the application. A modal call returns when the operator closes the
// box; timers go on firing meanwhile (the box runs a nested event loop).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) = 0;
    // A box that does not wait for the operator: it returns at once and the
    // window stays usable while it is open. One such box at a time: a new
    // one takes the place of one still open.
    virtual void noticeBox(std::string_view caption, std::string_view text, BoxIcon icon) = 0;
    // The folder browser: a file-system folder, or empty when cancelled.
    virtual std::string chooseFolder(std::string_view title, std::string_view startFolder) = 0;
    // A notice in the desktop's notification area, for when nobody watches
    // the window: it never waits and nothing needs closing. Goes nowhere on
    // a desktop without one (the activity log has said it already).
    virtual void desktopNotice(std::string_view title, std::string_view text) = 0;
};

}  // namespace varnok
