#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttExchange.h"

#include <functional>
#include <string>

namespace varnok {

// How one connection ended.
struct SessionEnd {
    bool stopped = false;  // the link is closing; the goodbye was said
    bool wasUp = false;
    BusNote::Kind kind = BusNote::Kind::Failed;
    std::string why;
    bool steady = false;  // it was up long enough not to count as flapping
};

// Connects once (a fresh libmosquitto client) and serves the connection:
// sends what the exchange holds, takes commands, keeps it alive, until it
// ends or a stop is asked, which is answered with a goodbye. `ready` is
// called once the broker took our login and subscription. On the link's
// thread; the name lookup may hold it as long as the resolver takes.
SessionEnd serveOneConnection(MqttExchange& exchange, std::function<void()> ready);

}  // namespace varnok
