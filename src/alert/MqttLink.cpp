#include "alert/MqttLink.h"

#include "alert/MqttAddress.h"
#include "alert/MqttPayloads.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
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

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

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

std::string shownBroker(const MqttSettings& settings)
{
    return MqttAddress{settings.tls, settings.host, settings.port, settings.user}.shown();
}

bool named(const mosquitto_message& message, std::string_view what)
{
    const std::string_view payload(static_cast<const char*>(message.payload),
                                   static_cast<std::size_t>(std::max(message.payloadlen, 0)));
    return payload.size() == what.size() && strncasecmp(payload.data(), what.data(), what.size()) == 0;
}

}  // namespace

struct MqttLink::SessionEnd {
    bool stopped = false;  // the link is closing; the goodbye was said
    bool wasUp = false;
    BusNote::Kind kind = BusNote::Kind::Failed;
    std::string why;
    bool steady = false;  // it was up for kSteadyConnection at least
};

// One connection, from the attempt to its end, on the link's thread. A
// fresh client each time, so that nothing libmosquitto kept from the last
// connection is sent twice beside what the outbox sends again.
class MqttLink::Session {
public:
    using End = SessionEnd;

    explicit Session(MqttLink& link) : link_(link), client_(mosquitto_new(clientId().c_str(), true, this))
    {
        if (!client_)
            throw std::runtime_error("mosquitto_new failed");
        const MqttSettings& settings = link_.settings_;
        mosquitto_username_pw_set(client_, settings.user.empty() ? nullptr : settings.user.c_str(),
                                  settings.password.empty() ? nullptr : settings.password.c_str());
        mosquitto_will_set(client_, link_.topics_.availability().c_str(), static_cast<int>(std::strlen(kOffline)),
                           kOffline, kQos, true);
        if (settings.tls)
            mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        mosquitto_connect_callback_set(client_, &Session::connected);
        mosquitto_subscribe_callback_set(client_, &Session::subscribed);
        mosquitto_publish_callback_set(client_, &Session::acknowledged);
        mosquitto_message_callback_set(client_, &Session::received);
    }
    ~Session() { mosquitto_destroy(client_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    End serve()
    {
        const MqttSettings& settings = link_.settings_;
        const int rc = mosquitto_connect_async(client_, settings.host.c_str(), settings.port,
                                               static_cast<int>(link_.timing_.keepAlive.count()));
        if (rc != MOSQ_ERR_SUCCESS)
            return {false, false, BusNote::Kind::Failed, errorText(rc)};
        while (mosquitto_socket(client_) >= 0) {
            if (link_.stopRequested())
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
        return "varnok-" + link_.topics_.name() + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    }

    // Waits for the socket or a wake-up, and lets libmosquitto do its part.
    int pump(int timeoutMs = kHousekeepingMs)
    {
        pollfd watched[2] = {{mosquitto_socket(client_), POLLIN, 0}, {link_.wakeFd_, POLLIN, 0}};
        if (mosquitto_want_write(client_))
            watched[0].events |= POLLOUT;
        if (::poll(watched, 2, timeoutMs) < 0 && errno != EINTR)
            return MOSQ_ERR_ERRNO;
        if (watched[1].revents & POLLIN) {
            eventfd_t count = 0;
            eventfd_read(link_.wakeFd_, &count);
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
        while (std::optional<MqttMessage> message = link_.nextToSend(kMostInFlight)) {
            int id = 0;
            const std::string& payload = *message->payload;
            const int rc = mosquitto_publish(client_, &id, message->topic.c_str(), static_cast<int>(payload.size()),
                                             payload.data(), kQos, message->retained);
            if (rc == MOSQ_ERR_SUCCESS) {
                link_.sentNotAcknowledged(id, std::move(*message));
            } else if (rc != MOSQ_ERR_PAYLOAD_SIZE && rc != MOSQ_ERR_INVAL && rc != MOSQ_ERR_MALFORMED_UTF8) {
                // Not gone: an id of its own, below any the broker gives,
                // puts it back in its place when the connection ends.
                link_.sentNotAcknowledged(--unsentId_, std::move(*message));
                return;
            }
        }
    }

    End ended(int rc)
    {
        if (refusal_)
            return {false, false, BusNote::Kind::Refused, mosquitto_connack_string(*refusal_)};
        const bool steady = up_ && std::chrono::steady_clock::now() - upSince_ >= kSteadyConnection;
        return {false, up_, up_ ? BusNote::Kind::Lost : BusNote::Kind::Failed, errorText(rc), steady};
    }

    // State off and availability offline, as a clean end does not raise the
    // last will; given at most the goodbye time to reach the broker.
    End sayGoodbye()
    {
        if (up_) {
            sendDue();
            farewell(link_.topics_.state(), "off");
            farewell(link_.topics_.availability(), kOffline);
            const auto deadline = std::chrono::steady_clock::now() + link_.timing_.goodbye;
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
        auto& session = *static_cast<Session*>(self);
        if (rc != 0) {
            session.refusal_ = rc;
            return;
        }
        session.up_ = true;
        session.upSince_ = std::chrono::steady_clock::now();
        mosquitto_subscribe(client, nullptr, session.link_.topics_.commands().c_str(), kQos);
        session.link_.connectionMade();
    }

    // Told once commands can reach us too.
    static void subscribed(mosquitto*, void* self, int, int, const int*)
    {
        static_cast<Session*>(self)->link_.connectionReady();
    }

    static void acknowledged(mosquitto*, void* self, int id)
    {
        auto& session = *static_cast<Session*>(self);
        session.farewells_.erase(id);
        session.link_.acknowledged(id);
    }

    static void received(mosquitto*, void* self, const mosquitto_message* message)
    {
        // A retained command would be carried out again at every start.
        if (!message || message->retain)
            return;
        MqttLink& link = static_cast<Session*>(self)->link_;
        const std::string_view topic = message->topic;
        if (topic == link.topics_.setMonitoring() && named(*message, "on"))
            link.commanded(BusCommand::MonitoringOn);
        else if (topic == link.topics_.setMonitoring() && named(*message, "off"))
            link.commanded(BusCommand::MonitoringOff);
        else if (topic == link.topics_.setSnapshot())
            link.commanded(BusCommand::SnapshotNow);
    }

    MqttLink& link_;
    mosquitto* client_;
    bool up_ = false;
    std::chrono::steady_clock::time_point upSince_;
    std::optional<int> refusal_;
    int unsentId_ = 0;
    std::set<int> farewells_;  // goodbye messages not yet acknowledged
};

MqttLink::MqttLink(MqttSettings settings, Timing timing)
    : settings_(std::move(settings)),
      topics_(settings_.name),
      timing_(timing),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (wakeFd_ < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    initialiseLibrary();
    for (const DiscoveryMessage& message : discoveryMessages(topics_, settings_.version))
        outbox_.keep(message.topic, message.payload);
    outbox_.keep(topics_.availability(), kOnline);
    thread_ = std::thread([this] { run(); });
}

MqttLink::~MqttLink()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopAsked_.notify_all();
    wake();
    thread_.join();
    ::close(wakeFd_);
}

void MqttLink::publishState(const std::string& state)
{
    {
        const std::lock_guard lock(mutex_);
        outbox_.keep(topics_.state(), state);
    }
    wake();
}

void MqttLink::publishEvent(const BusEvent& event)
{
    {
        const std::lock_guard lock(mutex_);
        outbox_.add({topics_.event(), std::make_shared<const std::string>(eventJson(event)), false});
    }
    wake();
}

void MqttLink::publishSnapshot(JpegBytes jpeg)
{
    if (!jpeg)
        return;
    auto payload = std::make_shared<const std::string>(jpeg->begin(), jpeg->end());
    {
        const std::lock_guard lock(mutex_);
        outbox_.keep(topics_.snapshot(), std::move(payload));
    }
    wake();
}

std::vector<BusCommand> MqttLink::takeCommands()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(commands_, {});
}

std::vector<BusNote> MqttLink::takeNotes()
{
    const std::lock_guard lock(mutex_);
    if (const std::size_t dropped = outbox_.takeDropped(); dropped > 0)
        notes_.push_back({BusNote::Kind::Dropped, shownBroker(settings_), std::to_string(dropped)});
    return std::exchange(notes_, {});
}

void MqttLink::run()
{
    std::chrono::milliseconds delay = timing_.firstRetry;
    while (!stopRequested()) {
        const SessionEnd end = serveOnce();
        if (end.stopped)
            return;
        {
            const std::lock_guard lock(mutex_);
            outbox_.connectionEnded();
        }
        // One line per loss; the failed tries that follow it are not news.
        if (end.wasUp || !troubleTold_)
            note({end.kind, shownBroker(settings_), end.why});
        troubleTold_ = true;
        // A connection the broker keeps taking away is tried less and less often too.
        delay = end.steady ? timing_.firstRetry : delay;
        waitBeforeRetry(delay);
        delay = std::min(delay * 2, timing_.longestRetry);
    }
}

MqttLink::SessionEnd MqttLink::serveOnce()
{
    try {
        Session session(*this);
        return session.serve();
    } catch (const std::exception& error) {
        return {false, false, BusNote::Kind::Failed, error.what()};
    }
}

void MqttLink::waitBeforeRetry(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    stopAsked_.wait_for(lock, delay, [this] { return stopping_; });
}

bool MqttLink::stopRequested()
{
    const std::lock_guard lock(mutex_);
    return stopping_;
}

void MqttLink::wake()
{
    eventfd_write(wakeFd_, 1);
}

void MqttLink::note(BusNote note)
{
    const std::lock_guard lock(mutex_);
    notes_.push_back(std::move(note));
}

void MqttLink::connectionMade()
{
    const std::lock_guard lock(mutex_);
    outbox_.connectionMade();
}

void MqttLink::connectionReady()
{
    // The first connection, and the return after trouble, are news.
    if (!everConnected_ || troubleTold_)
        note({BusNote::Kind::Connected, shownBroker(settings_), {}});
    everConnected_ = true;
    troubleTold_ = false;
}

std::optional<MqttMessage> MqttLink::nextToSend(std::size_t mostInFlight)
{
    const std::lock_guard lock(mutex_);
    if (outbox_.inFlight() >= mostInFlight)
        return std::nullopt;
    return outbox_.next();
}

void MqttLink::sentNotAcknowledged(int id, MqttMessage message)
{
    const std::lock_guard lock(mutex_);
    outbox_.sent(id, std::move(message));
}

void MqttLink::acknowledged(int id)
{
    const std::lock_guard lock(mutex_);
    outbox_.acknowledged(id);
}

void MqttLink::commanded(BusCommand command)
{
    const std::lock_guard lock(mutex_);
    commands_.push_back(command);
}

}  // namespace varnok
