#pragma once

#include "events/Retention.h"
#include "record/FreeSpace.h"

#include <string>

namespace varnok {

// The longest pre-roll: what the camera side keeps in memory grows with it.
inline constexpr int kMostPreRollSeconds = 10;
// Past this many changes in a row, a real intruder has left before the
// response acts.
inline constexpr int kMostRequiredChanges = 30;
// Retention limits beyond these are typing errors.
inline constexpr int kMostKeptDays = 100000;
inline constexpr double kMostKeptGiB = 1 << 20;
// A day between two alerts of a kind is as long as anyone waits.
inline constexpr int kMostAlertCooldown = 86400;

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
// command-line form as well.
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
