#pragma once

#include "alert/EventListener.h"

#include <functional>
#include <string>
#include <vector>

namespace varnok {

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

// Told on a bus's own thread that commands or notes wait to be taken. It
// posts the taking to the window's thread, and is safe to call from any
// thread, even once the form is gone.
using BusWaiting = std::function<void()>;

// Where the monitor tells a home-automation system what it does and sees,
// and takes its commands: a listener to the monitor's events like any other,
// with the state besides. Every call returns at once, whatever the peer
// does: nothing here waits for the network. Commands and notes that arrive
// are told to the BusWaiting the bus was made with.
//
// Threads: all calls on the window's thread. What is handed over (the JPEG
// bytes included) is shared with the bus's own thread, which may keep it
// after the caller has gone.
class HomeBus : public EventListener {
public:
    // The event, and the picture of one that begins a recording, since its
    // file is not complete yet.
    void eventHappened(const MonitorEvent& event, const EventPicture& picture) final
    {
        publishEvent(event);
        if (picture)
            publishSnapshot(picture());
    }

    // monitoring, capturing, camera-lost or off; kept for whoever asks later.
    virtual void publishState(const std::string& state) = 0;
    virtual void publishEvent(const MonitorEvent& event) = 0;
    // The latest snapshot or event thumbnail, once its file is complete.
    virtual void publishSnapshot(JpegBytes jpeg) = 0;
    // Commands and notes that arrived since the last call, oldest first.
    virtual std::vector<BusCommand> takeCommands() = 0;
    virtual std::vector<BusNote> takeNotes() = 0;
};

}  // namespace varnok
