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
    bool operator==(const Preferences&) const = default;
};

}  // namespace varnok
