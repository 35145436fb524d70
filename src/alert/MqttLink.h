#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttExchange.h"
#include "alert/MqttSettings.h"

#include <memory>
#include <thread>
#include <vector>

namespace varnok {

// The monitor on an MQTT broker (libmosquitto). Publishes under
// varnok/NAME/: state and availability (retained, with the last will
// "offline"), events, the latest snapshot (retained), and Home Assistant's
// discovery messages; takes the commands under varnok/NAME/set/.
//
// A thread of the link's own connects, sends and receives; a broker that is
// down, refuses us or stops answering is tried again with backoff (see
// MqttTiming). What is published meanwhile waits in the outbox and goes out
// on return.
//
// Threads: the HomeBus calls, the constructor and the destructor on the
// window's thread; they touch only the exchange, under its short lock.
// Every libmosquitto call and callback is on the link's thread. The
// destructor says goodbye (state off, availability offline) and waits for
// the thread at most the goodbye time and a second; a thread still held by
// the network then (a name lookup that does not answer) is left to end
// alone, with the exchange it shares.
class MqttLink : public HomeBus {
public:
    using Timing = MqttTiming;

    // `waiting` is told on the link's thread, see MqttExchange.
    MqttLink(MqttSettings settings, Timing timing, BusWaiting waiting = {});
    MqttLink(MqttSettings settings, BusWaiting waiting) : MqttLink(std::move(settings), Timing{}, std::move(waiting)) {}
    ~MqttLink() override;
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    void publishState(const std::string& state) override;
    void publishEvent(const MonitorEvent& event) override;
    void publishSnapshot(JpegBytes jpeg) override;
    std::vector<BusCommand> takeCommands() override;
    std::vector<BusNote> takeNotes() override;

private:
    std::shared_ptr<MqttExchange> exchange_;
    std::thread thread_;
};

}  // namespace varnok
