#pragma once

#include "support/ChildProcess.h"
#include "support/Command.h"

#include <filesystem>
#include <string>

namespace varnok::test {

// A message bus of the test's own, for doubles of the system's services and
// the programs that call them. Unlike the machine's session bus it starts no
// service by itself: a name is there only when a test puts it there. Anyone
// may send, receive and own anything on it.
class PrivateBus {
public:
    explicit PrivateBus(const std::filesystem::path& folder)
        : daemon_({"dbus-daemon", "--nofork", "--print-address", "--config-file=" + configure(folder)}, {},
                  folder / "bus")
    {
        eventually([this] { return daemon_.output().find('\n') != std::string::npos || daemon_.ended(); });
        const std::string printed = daemon_.output();
        if (!daemon_.ended())
            address_ = printed.substr(0, printed.find('\n'));
    }

    // Empty when the bus did not start.
    const std::string& address() const { return address_; }

private:
    static std::string configure(const std::filesystem::path& folder)
    {
        const std::filesystem::path config = folder / "bus.conf";
        saveText(config, R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <auth>EXTERNAL</auth>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        return config.string();
    }

    ChildProcess daemon_;
    std::string address_;
};

}  // namespace varnok::test
