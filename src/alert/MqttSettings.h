#pragma once

#include <chrono>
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

// How patient the link is: a broker that cannot be reached is tried again
// first after firstRetry, then twice as long each time up to longestRetry.
struct MqttTiming {
    std::chrono::milliseconds firstRetry{1000};
    std::chrono::milliseconds longestRetry{60000};
    std::chrono::seconds keepAlive{30};  // libmosquitto takes 5 s and up
    std::chrono::milliseconds goodbye{2000};
};

}  // namespace varnok
