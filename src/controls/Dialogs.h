#pragma once

#include <string>
#include <string_view>

namespace varnok {

enum class BoxIcon { None, Question, Stop };

// Modal boxes of the application. A call returns when the operator closes the
// box; timers go on firing meanwhile (the box runs a nested event loop).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) = 0;
    // The folder browser: a file-system folder, or empty when cancelled.
    virtual std::string chooseFolder(std::string_view title, std::string_view startFolder) = 0;
};

}  // namespace varnok
