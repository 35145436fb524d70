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
    enum class Replies { AtOnce, OnCue };

    // role: logind or portal.
    SleepServices(const std::string& role, const std::string& busAddress, const std::filesystem::path& folder,
                  Replies replies = Replies::AtOnce)
        : role_(role),
          bus_(busAddress),
          process_({VARNOK_SLEEP_SERVICES, role, replies == Replies::OnCue ? "--on-cue" : "--at-once"},
                   {"DBUS_SESSION_BUS_ADDRESS=" + busAddress}, folder / role)
    {
    }

    // True once it owns its name on the bus.
    bool ready() { return eventually([this] { return saw("ready") || process_.ended(); }) && !process_.ended(); }
    bool saw(const std::string& line, std::size_t times = 1) const
    {
        return countOf(process_.output(), line + "\n") >= times;
    }
    std::string report() const { return process_.output() + process_.errors(); }
    // Lets the replies held for the cue go.
    void cue() const
    {
        const bool logind = role_ == "logind";
        commandOutput("dbus-send --bus='" + bus_ + "' --print-reply --dest=" +
                      (logind ? "org.freedesktop.login1 /org/freedesktop/login1"
                              : "org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop") +
                      " org.varnok.Cue.Answer 2>&1");
    }

private:
    std::string role_;
    std::string bus_;
    ChildProcess process_;
};

}  // namespace varnok::test
