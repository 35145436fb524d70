#pragma once

#include "events/Retention.h"
#include "record/FreeSpace.h"

#include <string>

namespace varnok {

// Where the monitor talks to a home-automation system. The password is not
// here: it lives in the password file or the desktop's keyring, never in the
// settings.
struct MqttChoice {
    std::string url;           // mqtt://[user@]host[:port] or mqtts://; empty: no MQTT
    std::string name;          // empty: this machine's host name
    std::string passwordFile;  // empty: the keyring
    bool operator==(const MqttChoice&) const = default;
};

// The settings of the preferences dialog: each remembered, each with its
// command-line form as well, and its bounds in the setting table.
struct Preferences {
    RetentionLimits retention;
    int reserveMiB = kDefaultDiskReserve >> 20;
    int preRollSeconds = 0;
    std::string messenger;  // empty: "net"
    std::string onEvent;    // empty: no event hook
    bool keepScreenOn = false;
    bool lightGuard = false;
    int requiredChanges = 1;
    MqttChoice mqtt;
    int alertCooldown = 0;  // seconds; 0: every alert goes
    bool operator==(const Preferences&) const = default;
};

}  // namespace varnok
