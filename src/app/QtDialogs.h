#pragma once

#include "controls/Dialogs.h"

namespace varnok {

class QtDialogs : public Dialogs {
public:
    void messageBox(std::string_view caption, std::string_view text, BoxIcon icon) override;
    std::string chooseFolder(std::string_view title, std::string_view startFolder) override;
};

}  // namespace varnok
