#include "alert/MqttSession.h"

#include "alert/MqttPayloads.h"

#include <mosquitto.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace varnok {
namespace {

constexpr int kQos = 1;
constexpr std::size_t kMostInFlight = 20;
// A connection that lasted this long was no flapping: the next try is soon.
constexpr std::chrono::seconds kSteadyConnection{60};
// Keep-alive pings and retries are looked after at least this often.
constexpr int kHousekeepingMs = 1000;

std::string errorText(int rc)
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return strerrordesc_np(errno) ? strerrordesc_np(errno) : std::strerror(errno);
    case MOSQ_ERR_KEEPALIVE:
        return "no answer within the keep-alive time";
    case MOSQ_ERR_TLS:
        return "TLS failed: the broker's certificate is not trusted, or it speaks no TLS";
    default:
        return mosquitto_strerror(rc);
    }
}

bool named(const mosquitto_message& message, std::string_view what)
{
    const std::string_view payload(static_cast<const char*>(message.payload),
                                   static_cast<std::size_t>(std::max(message.payloadlen, 0)));
    return payload.size() == what.size() && strncasecmp(payload.data(), what.data(), what.size()) == 0;
}

// One connection, from the attempt to its end, on the link's thread. A
// fresh client each time, so that nothing libmosquitto kept from the last
// connection is sent twice beside what the outbox sends again.
class MqttSession {
public:
    MqttSession(MqttExchange& exchange, std::function<void()> ready)
        : exchange_(exchange), ready_(std::move(ready)), client_(mosquitto_new(clientId().c_str(), true, this))
    {
        if (!client_)
            throw std::runtime_error("mosquitto_new failed");
        const MqttSettings& settings = exchange_.settings();
        mosquitto_username_pw_set(client_, settings.user.empty() ? nullptr : settings.user.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str());
        mosquitto_will_set(client_, exchange_.topics().availability().c_str(), static_cast<int>(std::strlen(kOffline)),
                           kOffline, kQos, true);
        if (settings.tls)
            mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        mosquitto_connect_callback_set(client_, &MqttSession::connected);
        mosquitto_subscribe_callback_set(client_, &MqttSession::subscribed);
        mosquitto_publish_callback_set(client_, &MqttSession::acknowledged);
        mosquitto_message_callback_set(client_, &MqttSession::received);
    }
    ~MqttSession() { mosquitto_destroy(client_); }
    MqttSession(const MqttSession&) = delete;
    MqttSession& operator=(const MqttSession&) = delete;

    SessionEnd serve()
    {
        const MqttSettings& settings = exchange_.settings();
        const int rc = mosquitto_connect_async(client_, settings.host.c_str(), settings.port,
                                               static_cast<int>(exchange_.timing().keepAlive.count()));
        if (rc != MOSQ_ERR_SUCCESS)
            return {false, false, BusNote::Kind::Failed, errorText(rc)};
        while (mosquitto_socket(client_) >= 0) {
            if (exchange_.stopRequested())
                return sayGoodbye();
            if (const int failure = pump(); failure != MOSQ_ERR_SUCCESS)
                return ended(failure);
            if (up_)
                sendDue();
        }
        return ended(MOSQ_ERR_CONN_LOST);
    }

private:
    // Two monitors of one name (two cameras on one computer), or a link and
    // the one that replaces it, must not take each other's connection over.
    std::string clientId() const
    {
        static std::atomic<unsigned> made{0};
        return "varnok-" + exchange_.topics().name() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    }

    // Waits for the socket or a wake-up, and lets libmosquitto do its part.
    int pump(int timeoutMs = kHousekeepingMs)
    {
        pollfd watched[2] = {{mosquitto_socket(client_), POLLIN, 0}, {exchange_.wakeFd(), POLLIN, 0}};
        if (mosquitto_want_write(client_))
            watched[0].events |= POLLOUT;
        if (::poll(watched, 2, timeoutMs) < 0 && errno != EINTR)
            return MOSQ_ERR_ERRNO;
        if (watched[1].revents & POLLIN) {
            exchange_.drainWakeUps();
        }
        int rc = MOSQ_ERR_SUCCESS;
        // A TLS handshake goes on from the read step, also when the socket
        // only became writable; read with nothing there is harmless.
        if (watched[0].revents & (POLLIN | POLLERR | POLLHUP | POLLOUT))
            rc = mosquitto_loop_read(client_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(client_) >= 0 && (watched[0].revents & POLLOUT))
            rc = mosquitto_loop_write(client_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(client_) >= 0)
            rc = mosquitto_loop_misc(client_);
        return rc;
    }

    // Only a few at a time go to libmosquitto: over a slow uplink the rest
    // wait in the outbox, where a retained topic keeps only its latest value
    // and the events their limit.
    void sendDue()
    {
        while (std::optional<MqttMessage> message = exchange_.nextToSend(kMostInFlight)) {
            int id = 0;
            const std::string& payload = *message->payload;
            const int rc = mosquitto_publish(client_, &id, message->topic.c_str(), static_cast<int>(payload.size()),
                                             payload.data(), kQos, message->retained);
            if (rc == MOSQ_ERR_SUCCESS) {
                exchange_.sentNotAcknowledged(id, std::move(*message));
            } else if (rc != MOSQ_ERR_PAYLOAD_SIZE && rc != MOSQ_ERR_INVAL && rc != MOSQ_ERR_MALFORMED_UTF8) {
                // Not gone: an id of its own, below any the broker gives,
                // puts it back in its place when the connection ends.
                exchange_.sentNotAcknowledged(--unsentId_, std::move(*message));
                return;
            }
        }
    }

    SessionEnd ended(int rc)
    {
        if (refusal_)
            return {false, false, BusNote::Kind::Refused, mosquitto_connack_string(*refusal_)};
        const bool steady = up_ && std::chrono::steady_clock::now() - upSince_ >= kSteadyConnection;
        return {false, up_, up_ ? BusNote::Kind::Lost : BusNote::Kind::Failed, errorText(rc), steady};
    }

    // State off and availability offline, as a clean end does not raise the
    // last will; given at most the goodbye time to reach the broker.
    SessionEnd sayGoodbye()
    {
        if (up_) {
            sendDue();
            farewell(exchange_.topics().state(), "off");
            farewell(exchange_.topics().availability(), kOffline);
            const auto deadline = std::chrono::steady_clock::now() + exchange_.timing().goodbye;
            const auto waiting = [this, deadline](bool more) {
                return more && std::chrono::steady_clock::now() < deadline && pump(10) == MOSQ_ERR_SUCCESS;
            };
            while (waiting(!farewells_.empty())) {
            }
            mosquitto_disconnect(client_);
            while (waiting(mosquitto_want_write(client_))) {
            }
        }
        return {true, up_, BusNote::Kind::Lost, {}};
    }

    void farewell(const std::string& topic, const std::string& payload)
    {
        int id = 0;
        if (mosquitto_publish(client_, &id, topic.c_str(), static_cast<int>(payload.size()), payload.data(), kQos,
                              true) == MOSQ_ERR_SUCCESS)
            farewells_.insert(id);
    }

    static void connected(mosquitto* client, void* self, int rc)
    {
        auto& session = *static_cast<MqttSession*>(self);
        if (rc != 0) {
            session.refusal_ = rc;
            return;
        }
        session.up_ = true;
        session.upSince_ = std::chrono::steady_clock::now();
        mosquitto_subscribe(client, nullptr, session.exchange_.topics().commands().c_str(), kQos);
        session.exchange_.connectionMade();
    }

    // Told once commands can reach us too.
    static void subscribed(mosquitto*, void* self, int, int, const int*)
    {
        static_cast<MqttSession*>(self)->ready_();
    }

    static void acknowledged(mosquitto*, void* self, int id)
    {
        auto& session = *static_cast<MqttSession*>(self);
        session.farewells_.erase(id);
        session.exchange_.acknowledged(id);
    }

    static void received(mosquitto*, void* self, const mosquitto_message* message)
    {
        // A retained command would be carried out again at every start.
        if (!message || message->retain)
            return;
        MqttExchange& exchange = static_cast<MqttSession*>(self)->exchange_;
        const std::string_view topic = message->topic;
        if (topic == exchange.topics().setMonitoring() && named(*message, "on"))
            exchange.commanded(BusCommand::MonitoringOn);
        else if (topic == exchange.topics().setMonitoring() && named(*message, "off"))
            exchange.commanded(BusCommand::MonitoringOff);
        else if (topic == exchange.topics().setSnapshot())
            exchange.commanded(BusCommand::SnapshotNow);
    }

    MqttExchange& exchange_;
    std::function<void()> ready_;
    mosquitto* client_;
    bool up_ = false;
    std::chrono::steady_clock::time_point upSince_;
    std::optional<int> refusal_;
    int unsentId_ = 0;
    std::set<int> farewells_;  // goodbye messages not yet acknowledged
};

}  // namespace

SessionEnd serveOneConnection(MqttExchange& exchange, std::function<void()> ready)
{
    try {
        MqttSession session(exchange, std::move(ready));
        return session.serve();
    } catch (const std::exception& error) {
        return {false, false, BusNote::Kind::Failed, error.what()};
    }
}

}  // namespace varnok
