#pragma once

#include "support/ChildProcess.h"
#include "support/Command.h"

#include <filesystem>
#include <string>

namespace varnok::test {

// The stand-in logind or desktop portal (tests/doubles/sleep) on a bus, and
// what it reports: "inhibit sleep Varnok 監控中 block 1", "closed 1",
// "portal-inhibit 4 監控中 1", "portal-close 1".
class SleepServices {
public:
    // role: logind, silent-logind or portal.
    SleepServices(const std::string& role, const std::string& busAddress, const std::filesystem::path& folder)
        : process_({VARNOK_SLEEP_SERVICES, role}, {"DBUS_SESSION_BUS_ADDRESS=" + busAddress}, folder / role)
    {
    }

    // True once it owns its name on the bus.
    bool ready() { return eventually([this] { return saw("ready") || process_.ended(); }) && !process_.ended(); }
    bool saw(const std::string& line, std::size_t times = 1) const
    {
        return countOf(process_.output(), line + "\n") >= times;
    }
    std::string report() const { return process_.output() + process_.errors(); }

private:
    ChildProcess process_;
};

}  // namespace varnok::test
