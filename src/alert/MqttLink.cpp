/*
 * Runs the broker connection on a thread of its own and turns the monitor's calls into messages
 * for it. The publishing calls only build a payload and leave it in the exchange, from which the
 * thread's connections are served one after another. The thread and the link each own the
 * exchange, so either may end first.
 */
#include "alert/MqttLink.h"

#include "alert/MqttPayloads.h"
#include "alert/MqttSession.h"

#include <mosquitto.h>

#include <algorithm>
#include <mutex>

namespace varnok {
namespace {

// Beyond the goodbye, what the destructor gives the thread to end.
constexpr std::chrono::seconds kEndingMargin{1};

void initialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// Tries, and tries again, until the link stops. One note per loss, and the
// first failure of a run of them; the rest are not news.
void serveUntilStopped(MqttExchange& exchange)
{
    const MqttTiming& timing = exchange.timing();
    std::chrono::milliseconds delay = timing.firstRetry;
    bool everConnected = false;
    bool troubleTold = false;
    const auto ready = [&] {
        // Says Connected the first time and after a trouble that was told. Two failures and then a
        // success give two notes: Failed, Connected.
        if (!everConnected || troubleTold)
            exchange.note({BusNote::Kind::Connected, exchange.broker(), {}});
        everConnected = true;
        troubleTold = false;
    };
    while (!exchange.stopRequested()) {
        const SessionEnd end = serveOneConnection(exchange, ready);
        if (end.stopped)
            return;
        // Puts unacknowledged events back in the queue before the next connection asks for
        // messages.
        exchange.connectionEnded();
        if (end.wasUp || !troubleTold)
            exchange.note({end.kind, exchange.broker(), end.why});
        troubleTold = true;
        // A connection the broker keeps taking away is tried less and less often too.
        delay = end.steady ? timing.firstRetry : delay;
        exchange.waitBeforeRetry(delay);
        // Doubled after the wait, so the first retry comes after the plain delay. With a first
        // delay of 1 s and a longest of 5 s the waits are 1, 2, 4, 5, 5.
        delay = std::min(delay * 2, timing.longestRetry);
    }
}

}  // namespace

MqttLink::MqttLink(MqttSettings settings, Timing timing, BusWaiting waiting)
    : exchange_(std::make_shared<MqttExchange>(std::move(settings), timing, std::move(waiting)))
{
    initialiseLibrary();
    // Queued before the thread starts, so that the first connection finds them waiting.
    const MqttTopics& topics = exchange_->topics();
    for (const DiscoveryMessage& message : discoveryMessages(topics, exchange_->settings().version))
        exchange_->keep(message.topic, std::make_shared<const std::string>(message.payload));
    exchange_->keep(topics.availability(), std::make_shared<const std::string>(kOnline));
    // Captures the shared pointer and not `this`, since a detached thread outlives the link.
    // finished() comes last, as the destructor takes it as leave to join.
    thread_ = std::thread([exchange = exchange_] {
        serveUntilStopped(*exchange);
        exchange->finished();
    });
}

MqttLink::~MqttLink()
{
    exchange_->stop();
    // The thread must be joined or detached by the end: destroying a joinable std::thread
    // terminates the program.
    if (exchange_->waitUntilFinished(exchange_->timing().goodbye + kEndingMargin))
        thread_.join();
    else
        thread_.detach();
}

void MqttLink::publishState(const std::string& state)
{
    exchange_->keep(exchange_->topics().state(), std::make_shared<const std::string>(state));
}

void MqttLink::publishEvent(const MonitorEvent& event)
{
    exchange_->add({exchange_->topics().event(), std::make_shared<const std::string>(eventJson(event)), false});
}

void MqttLink::publishSnapshot(JpegBytes jpeg)
{
    // An empty pointer leaves the last snapshot in place.
    if (!jpeg)
        return;
    exchange_->keep(exchange_->topics().snapshot(), std::make_shared<const std::string>(jpeg->begin(), jpeg->end()));
}

std::vector<BusCommand> MqttLink::takeCommands()
{
    return exchange_->takeCommands();
}

std::vector<BusNote> MqttLink::takeNotes()
{
    return exchange_->takeNotes();
}

}  // namespace varnok
