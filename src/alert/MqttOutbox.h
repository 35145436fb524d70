#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// One message for the broker. The payload is shared, not copied, from the
// moment it enters the outbox until it goes out.
struct MqttMessage {
    std::string topic;
    std::shared_ptr<const std::string> payload;
    bool retained = false;
};

// What waits to be sent, and what was sent but not yet acknowledged. Events
// are kept in order, the newest kMostEvents of them while the broker is out
// of reach; a retained topic keeps only its latest value, and every retained
// value is sent again on each connection, since the broker may have lost it.
// An event that was sent but not acknowledged when the connection ended goes
// back to the front, to be sent again in its place.
//
// Threads: none of its own; its owner guards it.
class MqttOutbox {
public:
    static constexpr std::size_t kMostEvents = 100;

    void keep(std::string topic, std::shared_ptr<const std::string> payload);
    void add(MqttMessage event);

    // The next message to send, retained values first; nothing when all is sent.
    std::optional<MqttMessage> next();
    // The message that next() gave was handed to the broker under this id.
    void sent(int id, MqttMessage message);
    void acknowledged(int id);
    // The connection ended: what was not acknowledged is sent again.
    void connectionEnded();
    // A new connection: every retained value is sent again.
    void connectionMade();

    // Sent and not yet acknowledged.
    std::size_t inFlight() const { return unacknowledged_.size(); }
    // Events left out since the last call because too many waited.
    std::size_t takeDropped();
    bool dropping() const { return dropped_ > 0; }

private:
    void keepNewestEvents();

    struct Retained {
        std::shared_ptr<const std::string> payload;
        bool due = true;
    };

    std::map<std::string, Retained> retained_;
    std::deque<MqttMessage> events_;
    struct Sent {
        std::uint64_t order;
        MqttMessage message;
    };

    std::map<int, Sent> unacknowledged_;  // by the broker's id, which wraps
    std::uint64_t sentCount_ = 0;
    std::size_t dropped_ = 0;
};

}  // namespace varnok
