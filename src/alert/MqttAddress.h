#pragma once

#include <stdexcept>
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

// What is wrong with an address, for each reader to say in its own words.
enum class MqttAddressFault {
    Scheme,           // neither mqtt:// nor mqtts://
    Path,             // a path, query or fragment after the host
    Password,         // user:password@
    EmptyUser,        // @ with no user before it
    Port,             // not a number from 1 to 65535
    OpenBracket,      // [v6 without its ]
    AfterBracket,     // something other than :port after [v6]
    BareIpv6,         // a v6 address without brackets
    NoHost,
};

// The refusal of an address: what() says it in English, for the command
// line; `fault` lets the window say it in its own language.
class MqttAddressError : public std::invalid_argument {
public:
    MqttAddressError(MqttAddressFault kind, const std::string& why) : std::invalid_argument(why), fault(kind) {}
    MqttAddressFault fault;
};

// Throws MqttAddressError. A password in the address is refused: it would
// show in the process list and the settings.
MqttAddress parseMqttAddress(std::string_view url);

}  // namespace varnok
