#pragma once

#include "monitor/Dialogs.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok::test {

// Records every box instead of showing it. whileOpen, when set, runs while a
// box is "open", standing in for the operator's time at the box.
class FakeDialogs : public Dialogs {
public:
    struct Box {
        std::string caption;
        std::string text;
        BoxIcon icon;
    };

    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override
    {
        boxes.push_back({std::string(caption), std::string(text), icon});
        if (whileOpen)
            whileOpen();
    }

    std::vector<Box> boxes;
    std::function<void()> whileOpen;
};

}  // namespace varnok::test
