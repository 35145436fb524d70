#pragma once

#include "alert/HomeBus.h"
#include "alert/MqttOutbox.h"
#include "alert/MqttSettings.h"
#include "alert/MqttTopics.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace varnok {

// What the window's thread and a link's thread share: the outbox, the
// commands and notes that came in, the stop and the wake-up.
//
// `waiting` is told once when commands or notes come in (dropped events are
// a note), and again only after they were taken, from the thread that saw
// them, outside the lock.
//
// Threads: every call is safe from any thread and waits on nothing but the
// short lock, except waitBeforeRetry() and waitUntilFinished(). Shared by
// the link and its thread, so that a thread held by the network (a name
// lookup that does not answer) can be left to end alone; so is `waiting`,
// which must be safe to call after the form is gone.
class MqttExchange {
public:
    MqttExchange(MqttSettings settings, MqttTiming timing, BusWaiting waiting);
    ~MqttExchange();
    MqttExchange(const MqttExchange&) = delete;
    MqttExchange& operator=(const MqttExchange&) = delete;

    const MqttSettings& settings() const { return settings_; }
    const MqttTopics& topics() const { return topics_; }
    const MqttTiming& timing() const { return timing_; }
    // The broker's address as written, for the notes.
    std::string broker() const;

    // From the window's thread.
    void keep(std::string topic, std::shared_ptr<const std::string> payload);
    void add(MqttMessage event);
    std::vector<BusCommand> takeCommands();
    std::vector<BusNote> takeNotes();
    void stop();
    // Whether the link's thread ended within the time.
    bool waitUntilFinished(std::chrono::milliseconds limit);

    // From the link's thread.
    int wakeFd() const { return wakeFd_; }
    void drainWakeUps();
    bool stopRequested();
    void waitBeforeRetry(std::chrono::milliseconds delay);
    void note(BusNote note);
    void commanded(BusCommand command);
    void connectionMade();
    void connectionEnded();
    std::optional<MqttMessage> nextToSend(std::size_t mostInFlight);
    void sentNotAcknowledged(int id, MqttMessage message);
    void acknowledged(int id);
    void finished();

private:
    void wake();
    // Under the lock: whether `waiting` is to be told now.
    bool firstWaiting();
    void tellWaiting(bool now);

    const MqttSettings settings_;
    const MqttTopics topics_;
    const MqttTiming timing_;
    const int wakeFd_;  // an eventfd: the window's thread rings, the link's thread listens
    const BusWaiting waiting_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    MqttOutbox outbox_;
    std::vector<BusCommand> commands_;
    std::vector<BusNote> notes_;
    bool waitingTold_ = false;  // since the last take
    bool stopping_ = false;
    bool finished_ = false;
};

}  // namespace varnok
