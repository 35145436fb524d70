#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnok {

// One event as the home-automation bus carries it: the same events as the
// event hook, with the measures that made the response act.
struct BusEvent {
    std::string kind;   // change, snapshot, clip-start, ..., camera-back
    std::string stamp;  // as in file names
    std::string file;   // empty when the event made none
    int score = 0;
    int product = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;

    bool operator==(const BusEvent&) const = default;
};

// What a home-automation system asks the monitor to do.
enum class BusCommand {
    MonitoringOn,
    MonitoringOff,
    SnapshotNow,
};

// What befell the bus's connection, for the activity log.
struct BusNote {
    enum class Kind {
        Connected,  // the first connection, or the return after a loss
        Lost,       // a connection that was up ended; detail: why
        Failed,     // no connection could be made; detail: why
        Refused,    // the broker refused the login; detail: its reason
        Dropped,    // events left out while the broker was away; detail: how many
    };
    Kind kind = Kind::Failed;
    std::string broker;  // its address as written, never with a password
    std::string detail;

    bool operator==(const BusNote&) const = default;
};

using JpegBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Where the monitor tells a home-automation system what it does and sees,
// and takes its commands. Every call returns at once, whatever the peer
// does: nothing here waits for the network.
//
// Threads: all calls on the window's thread. What is handed over (the JPEG
// bytes included) is shared with the bus's own thread, which may keep it
// after the caller has gone.
class HomeBus {
public:
    virtual ~HomeBus() = default;
    // monitoring, capturing, camera-lost or off; kept for whoever asks later.
    virtual void publishState(const std::string& state) = 0;
    virtual void publishEvent(const BusEvent& event) = 0;
    // The latest snapshot or event thumbnail, once its file is complete.
    virtual void publishSnapshot(JpegBytes jpeg) = 0;
    // Commands and notes that arrived since the last call, oldest first.
    virtual std::vector<BusCommand> takeCommands() = 0;
    virtual std::vector<BusNote> takeNotes() = 0;
};

}  // namespace varnok
