#pragma once

#include "events/Retention.h"
#include "record/FreeSpace.h"

#include <string>

namespace varnok {

// The longest pre-roll: what the camera side keeps in memory grows with it.
inline constexpr int kMostPreRollSeconds = 10;
// Retention limits beyond these are typing errors.
inline constexpr int kMostKeptDays = 100000;
inline constexpr double kMostKeptGiB = 1 << 20;

// The settings of the preferences dialog: each remembered, each with its
// command-line form as well.
struct Preferences {
    RetentionLimits retention;
    int reserveMiB = kDefaultDiskReserve >> 20;
    int preRollSeconds = 0;
    std::string messenger;  // empty: "net"
    std::string onEvent;    // empty: no event hook
    bool keepScreenOn = false;
    bool operator==(const Preferences&) const = default;
};

}  // namespace varnok
