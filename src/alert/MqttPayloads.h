#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttTopics.h"

#include <string>
#include <vector>

namespace varnok {

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// {"kind":..., "stamp":..., "file":..., "score":..., "product":...,
//  "scoreThreshold":..., "productThreshold":...}; file is null when the
// event made none.
std::string eventJson(const MonitorEvent& event);

// One Home Assistant discovery message: retained under homeassistant/.
struct DiscoveryMessage {
    std::string topic;
    std::string payload;
};

// A motion binary sensor (on at a change event, off again after a quiet
// while), a camera fed by the snapshot topic, and a switch for monitoring,
// all of one device and all unavailable when the monitor is offline.
std::vector<DiscoveryMessage> discoveryMessages(const MqttTopics& topics, const std::string& version);

}  // namespace varnok
