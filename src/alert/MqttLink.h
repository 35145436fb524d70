#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttOutbox.h"
#include "alert/MqttSettings.h"
#include "alert/MqttTopics.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace varnok {

// The monitor on an MQTT broker (libmosquitto). Publishes under
// varnok/NAME/: state and availability (retained, with the last will
// "offline"), events, the latest snapshot (retained), and Home Assistant's
// discovery messages; takes the commands under varnok/NAME/set/.
//
// A thread of the link's own connects, sends and receives; a broker that is
// down, refuses us or stops answering is tried again, first after
// firstRetry and then twice as long each time up to longestRetry. What is
// published meanwhile waits in the outbox and goes out on return.
//
// Threads: the HomeBus calls, the constructor and the destructor on the
// window's thread; they touch only the outbox and the mailboxes under the
// lock, and wake the link's thread through a pipe. Every libmosquitto call
// and callback is on the link's thread. The destructor says goodbye (state
// off, availability offline) and waits for that at most `goodbye`.
class MqttLink : public HomeBus {
public:
    struct Timing {
        std::chrono::milliseconds firstRetry{1000};
        std::chrono::milliseconds longestRetry{60000};
        std::chrono::seconds keepAlive{30};  // libmosquitto takes 5 s and up
        std::chrono::milliseconds goodbye{2000};
    };

    explicit MqttLink(MqttSettings settings, Timing timing);
    explicit MqttLink(MqttSettings settings) : MqttLink(std::move(settings), Timing{}) {}
    ~MqttLink() override;
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    void publishState(const std::string& state) override;
    void publishEvent(const BusEvent& event) override;
    void publishSnapshot(JpegBytes jpeg) override;
    std::vector<BusCommand> takeCommands() override;
    std::vector<BusNote> takeNotes() override;

private:
    class Session;
    friend class Session;

    struct SessionEnd;

    void run();
    // One connection from its attempt to its end.
    SessionEnd serveOnce();
    void waitBeforeRetry(std::chrono::milliseconds delay);
    bool stopRequested();
    void wake();
    void note(BusNote note);
    // From the session, on the link's thread.
    void connectionMade();
    void connectionReady();
    std::optional<MqttMessage> nextToSend(std::size_t mostInFlight);
    void sentNotAcknowledged(int id, MqttMessage message);
    void acknowledged(int id);
    void commanded(BusCommand command);

    const MqttSettings settings_;
    const MqttTopics topics_;
    const Timing timing_;
    const int wakeFd_;  // an eventfd: the window's thread rings, the link's thread listens

    // The link's thread's alone.
    bool everConnected_ = false;
    bool troubleTold_ = false;  // since the last connection

    std::mutex mutex_;  // guards what follows
    std::condition_variable stopAsked_;
    MqttOutbox outbox_;
    std::vector<BusCommand> commands_;
    std::vector<BusNote> notes_;
    bool stopping_ = false;
    std::thread thread_;  // last: started once the rest exists
};

}  // namespace varnok
