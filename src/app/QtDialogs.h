#pragma once

#include "monitor/Dialogs.h"

namespace varnok {

class QtDialogs : public Dialogs {
public:
    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
};

}  // namespace varnok
