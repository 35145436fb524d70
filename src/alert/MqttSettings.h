#pragma once

#include <string>

namespace varnok {

// Where the bus's broker is and who we are to it.
struct MqttSettings {
    bool tls = false;       // mqtts: TLS, the system's certificate authorities
    std::string host;
    int port = 1883;
    std::string user;       // empty for an anonymous login
    std::string password;   // a secret: never logged, shown or stored in the clear
    std::string name;       // the monitor's name under varnok/
    std::string version;    // the program's, for the home-automation device
};

}  // namespace varnok
