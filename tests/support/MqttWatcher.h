/*
 * Keeps a live MQTT subscription on one topic filter and records the messages that arrive, for
 * tests to compare with what the monitor published. The constructor returns only once the broker
 * has confirmed the subscription, and throws otherwise. From then on the library's network thread
 * fills the list through callbacks, while the test's thread reads copies of it; one mutex guards
 * the list and the subscription count.
 */
#pragma once

#include "support/ChildProcess.h"
#include "support/MqttBroker.h"

#include <mosquitto.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::test {

// Someone on the broker beside the monitor, as a home-automation system is:
// subscribes, gives commands and keeps what it heard, in order. A persistent
// one has its messages kept by the broker while it or the broker is away.
class MqttWatcher {
public:
    struct Heard {
        std::string topic;
        std::string payload;
        bool retained = false;
    };

    MqttWatcher(int port, const std::string& topic, const std::string& id = "watcher", bool persistent = false)
    {
        mosquitto_lib_init();
        // The library hands this pointer to each callback, so the object must stay where it is. A
        // session that is not persistent is a clean one, forgotten by the broker at disconnection.
        client_ = mosquitto_new(id.c_str(), !persistent, this);
        mosquitto_username_pw_set(client_, MqttBroker::kWatcher, MqttBroker::kWatcherPassword);
        // Runs after each successful reconnection as well, so the subscription is renewed even if
        // the broker lost the session.
        mosquitto_connect_callback_set(client_, [](mosquitto* client, void* self, int rc) {
            auto& watcher = *static_cast<MqttWatcher*>(self);
            if (rc == 0)
                mosquitto_subscribe(client, nullptr, watcher.topic_.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
            auto& watcher = *static_cast<MqttWatcher*>(self);
            const std::lock_guard lock(watcher.mutex_);
            ++watcher.subscriptions_;
        });
        mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto& watcher = *static_cast<MqttWatcher*>(self);
            const std::lock_guard lock(watcher.mutex_);
            watcher.heard_.push_back({message->topic,
                                      std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen)),
                                      message->retain});
        });
        // Must be set before the network thread starts, as the connect callback reads it there
        // without the lock.
        topic_ = topic;
        // Tries again every second, without growing delays, so a restarted broker is found soon.
        mosquitto_reconnect_delay_set(client_, 1, 1, false);
        if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS)
            throw std::runtime_error("the watcher cannot reach the broker");
        // Messages published before the subscription stands could be missed, so the test may go on
        // only after it.
        if (!eventually([this] { return subscriptions() > 0; }))
            throw std::runtime_error("the watcher was not subscribed");
    }
    ~MqttWatcher()
    {
        // The network thread must have ended before the client is destroyed, since its callbacks
        // use both the client and this object.
        mosquitto_disconnect(client_);
        mosquitto_loop_stop(client_, true);
        mosquitto_destroy(client_);
    }
    MqttWatcher(const MqttWatcher&) = delete;
    MqttWatcher& operator=(const MqttWatcher&) = delete;

    void give(const std::string& topic, const std::string& payload, bool retained = false)
    {
        // Quality of service 1. The call does not wait for the broker's acknowledgement, so a test
        // must wait for the effect.
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                          retained);
    }
    std::vector<Heard> heard() const
    {
        const std::lock_guard lock(mutex_);
        return heard_;
    }
    std::vector<Heard> heardOn(const std::string& topic) const
    {
        std::vector<Heard> on;
        // heard() returns a copy, so moving out of it leaves the kept list whole.
        for (Heard& one : heard())
            if (one.topic == topic)
                on.push_back(std::move(one));
        return on;
    }
    // The payload last heard on the topic, once something was heard there.
    bool hears(const std::string& topic, const std::string& payload) const
    {
        // Only the newest message counts: after "on" and then "off", asking for "on" gives false.
        const std::vector<Heard> on = heardOn(topic);
        return !on.empty() && on.back().payload == payload;
    }
    int subscriptions() const
    {
        const std::lock_guard lock(mutex_);
        return subscriptions_;
    }

private:
    mosquitto* client_ = nullptr;
    std::string topic_;
    mutable std::mutex mutex_;
    std::vector<Heard> heard_;
    // Grows with each confirmed subscription, so a rise after a broker restart shows that the
    // watcher is back.
    int subscriptions_ = 0;
};

}  // namespace varnok::test
