#pragma once

#include <string>
#include <string_view>

namespace varnok {

// The topics of one monitor, all under varnok/NAME/.
class MqttTopics {
public:
    explicit MqttTopics(std::string name);

    const std::string& name() const { return name_; }
    std::string state() const { return under("state"); }
    std::string availability() const { return under("availability"); }
    std::string event() const { return under("event"); }
    std::string snapshot() const { return under("snapshot"); }
    std::string setMonitoring() const { return under("set/monitoring"); }
    std::string setSnapshot() const { return under("set/snapshot"); }
    // What the monitor subscribes to: every command.
    std::string commands() const { return under("set/+"); }

private:
    std::string under(std::string_view leaf) const { return "varnok/" + name_ + "/" + std::string(leaf); }

    std::string name_;
};

// A name can be one topic level: UTF-8, not empty, no '/', '+', '#' or
// control characters.
bool validMqttName(std::string_view name);

// This machine's host name as a valid name; "varnok" when it has none.
std::string defaultMqttName();

// The name as Home Assistant takes an object id: ASCII letters, digits and
// '-' kept, other ASCII as '_', and each byte beyond ASCII in hex, so that
// names in Chinese stay apart.
std::string discoveryId(std::string_view name);

}  // namespace varnok
