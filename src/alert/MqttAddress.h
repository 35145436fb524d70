#pragma once

#include <string>
#include <string_view>

namespace varnok {

// A broker's address as the user writes it: mqtt://[user@]host[:port], or
// mqtts:// for TLS; an IPv6 host in brackets.
struct MqttAddress {
    bool tls = false;
    std::string host;
    int port = 0;
    std::string user;

    // The address as written, for the log and the window.
    std::string shown() const;
};

inline constexpr int kMqttPort = 1883;
inline constexpr int kMqttTlsPort = 8883;

// Throws std::invalid_argument saying what is wrong. A password in the
// address is refused: it would show in the process list and the settings.
MqttAddress parseMqttAddress(std::string_view url);

}  // namespace varnok
