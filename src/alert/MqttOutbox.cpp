/*
 * Decides what is sent next and what is sent again. Retained values stay in their map with a due
 * mark, while events move from the queue to the unacknowledged messages and return if the
 * connection ends first.
 */
#include "alert/MqttOutbox.h"

#include <algorithm>
#include <utility>

namespace varnok {

void MqttOutbox::keep(std::string topic, std::shared_ptr<const std::string> payload)
{
    retained_[std::move(topic)] = {std::move(payload), true};
}

void MqttOutbox::add(MqttMessage event)
{
    events_.push_back(std::move(event));
    keepNewestEvents();
}

std::optional<MqttMessage> MqttOutbox::next()
{
    for (auto& [topic, value] : retained_) {
        if (value.due) {
            value.due = false;
            return MqttMessage{topic, value.payload, true};
        }
    }
    if (events_.empty())
        return std::nullopt;
    MqttMessage event = std::move(events_.front());
    events_.pop_front();
    return event;
}

void MqttOutbox::sent(int id, MqttMessage message)
{
    // The count records the sending order, which the map's keys can't give once the ids wrap.
    unacknowledged_[id] = {sentCount_++, std::move(message)};
}

void MqttOutbox::acknowledged(int id)
{
    unacknowledged_.erase(id);
}

void MqttOutbox::connectionEnded()
{
    std::vector<Sent> unsent;
    for (auto& [id, sent] : unacknowledged_) {
        // Retained values are left out because connectionMade() marks them all due again.
        if (!sent.message.retained)
            unsent.push_back(std::move(sent));
    }
    unacknowledged_.clear();
    // Newest first, because each goes to the front: 6 and then 5 leaves 5 ahead of 6.
    std::sort(unsent.begin(), unsent.end(), [](const Sent& a, const Sent& b) { return a.order > b.order; });
    for (Sent& sent : unsent)
        events_.push_front(std::move(sent.message));
    keepNewestEvents();
}

void MqttOutbox::connectionMade()
{
    for (auto& [topic, value] : retained_)
        value.due = true;
}

void MqttOutbox::keepNewestEvents()
{
    while (events_.size() > kMostEvents) {
        events_.pop_front();
        ++dropped_;
    }
}

std::size_t MqttOutbox::takeDropped()
{
    return std::exchange(dropped_, 0);
}

}  // namespace varnok
