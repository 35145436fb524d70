/*
 * Passes messages from the window's thread to the link's thread, and commands and notes back, all
 * under one mutex. The link's thread is roused in two ways: through the eventfd while it listens
 * there, and through the condition variable while it waits between connections. Whoever is to take
 * commands and notes is told through `waiting_`, held back by a flag until the next take.
 */
#include "alert/MqttExchange.h"

#include "alert/MqttAddress.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace varnok {

// topics_ reads settings_.name, not the parameter, which has been moved from by then; settings_
// must therefore stay declared before topics_.
MqttExchange::MqttExchange(MqttSettings settings, MqttTiming timing, BusWaiting waiting)
    : settings_(std::move(settings)),
      topics_(settings_.name),
      timing_(timing),
      wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      waiting_(std::move(waiting))
{
    if (wakeFd_ < 0)
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

MqttExchange::~MqttExchange()
{
    ::close(wakeFd_);
}

std::string MqttExchange::broker() const
{
    return MqttAddress{settings_.tls, settings_.host, settings_.port, settings_.user}.shown();
}

void MqttExchange::keep(std::string topic, std::shared_ptr<const std::string> payload)
{
    {
        const std::lock_guard lock(mutex_);
        outbox_.keep(std::move(topic), std::move(payload));
    }
    wake();
}

void MqttExchange::add(MqttMessage event)
{
    bool tell = false;
    {
        const std::lock_guard lock(mutex_);
        outbox_.add(std::move(event));
        // The order of the test matters: firstWaiting() sets the flag, so it may run only when
        // there is a drop to tell of.
        tell = outbox_.dropping() && firstWaiting();
    }
    tellWaiting(tell);
    wake();
}

std::vector<BusCommand> MqttExchange::takeCommands()
{
    const std::lock_guard lock(mutex_);
    // Either take clears the flag that commands and notes share, so whoever is told has to take
    // both.
    waitingTold_ = false;
    return std::exchange(commands_, {});
}

std::vector<BusNote> MqttExchange::takeNotes()
{
    const std::lock_guard lock(mutex_);
    waitingTold_ = false;
    // Drops are only counted until now, so a long outage makes one note with the sum instead of
    // one note per event.
    if (const std::size_t dropped = outbox_.takeDropped(); dropped > 0)
        notes_.push_back({BusNote::Kind::Dropped, broker(), std::to_string(dropped)});
    return std::exchange(notes_, {});
}

void MqttExchange::stop()
{
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, or a thread that has just tested it and is about to sleep in
        // waitBeforeRetry() would miss the notification.
        stopping_ = true;
    }
    changed_.notify_all();
    wake();
}

bool MqttExchange::waitUntilFinished(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return finished_; });
}

void MqttExchange::drainWakeUps()
{
    eventfd_t count = 0;
    // One read sets the counter back to zero, however many wake-ups were added; with none it
    // returns at once, as the descriptor is non-blocking.
    eventfd_read(wakeFd_, &count);
}

bool MqttExchange::stopRequested()
{
    const std::lock_guard lock(mutex_);
    return stopping_;
}

void MqttExchange::waitBeforeRetry(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, delay, [this] { return stopping_; });
}

void MqttExchange::note(BusNote note)
{
    bool tell = false;
    {
        const std::lock_guard lock(mutex_);
        notes_.push_back(std::move(note));
        tell = firstWaiting();
    }
    tellWaiting(tell);
}

void MqttExchange::commanded(BusCommand command)
{
    bool tell = false;
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back(command);
        tell = firstWaiting();
    }
    tellWaiting(tell);
}

void MqttExchange::connectionMade()
{
    const std::lock_guard lock(mutex_);
    outbox_.connectionMade();
}

void MqttExchange::connectionEnded()
{
    const std::lock_guard lock(mutex_);
    outbox_.connectionEnded();
}

std::optional<MqttMessage> MqttExchange::nextToSend(std::size_t mostInFlight)
{
    const std::lock_guard lock(mutex_);
    if (outbox_.inFlight() >= mostInFlight)
        return std::nullopt;
    // An event leaves the outbox here. Unless it is handed back through sentNotAcknowledged(), a
    // lost connection loses it too.
    return outbox_.next();
}

void MqttExchange::sentNotAcknowledged(int id, MqttMessage message)
{
    const std::lock_guard lock(mutex_);
    outbox_.sent(id, std::move(message));
}

void MqttExchange::acknowledged(int id)
{
    const std::lock_guard lock(mutex_);
    outbox_.acknowledged(id);
}

void MqttExchange::finished()
{
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

bool MqttExchange::firstWaiting()
{
    return !std::exchange(waitingTold_, true);
}

void MqttExchange::tellWaiting(bool now)
{
    // Must run without the lock: the mutex is not recursive, so a callback that took the notes
    // directly would deadlock.
    if (now && waiting_)
        waiting_();
}

void MqttExchange::wake()
{
    eventfd_write(wakeFd_, 1);
}

}  // namespace varnok
