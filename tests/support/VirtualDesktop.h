#pragma once

#include "support/ChildProcess.h"

#include <string>

namespace varnok::test {

// A virtual X server of its own, for what needs a real window system: a
// notification area, keys pressed on the desktop.
class VirtualDesktop {
public:
    explicit VirtualDesktop(const std::filesystem::path& folder)
        : server_({"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {},
                  folder / "xvfb")
    {
        eventually([this] { return server_.output().find('\n') != std::string::npos || server_.ended(); });
        const std::string number = server_.output();
        if (!number.empty() && !server_.ended())
            display_ = ":" + number.substr(0, number.find('\n'));
    }

    // Empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    ChildProcess server_;
    std::string display_;
};

}  // namespace varnok::test
