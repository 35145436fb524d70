#include "events/EventTracker.h"

#include <cmath>
#include <utility>

namespace varnok {

void EventTracker::measured(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame)
{
    takeSecond(m);
    if (m.change)
        takeChange(m, mode, frame);
    else
        endEventIfQuiet(m.time);
}

// The second before is over when a measurement of a later one comes.
void EventTracker::takeSecond(const JudgedMeasurement& m)
{
    const auto second = static_cast<std::int64_t>(std::floor(m.time));
    if (second_ && second_->second != second)
        endSecond();
    if (!second_)
        second_ = SecondMeasure{second, m.score, m.product, m.scoreThreshold, m.productThreshold};
    second_->score = std::max(second_->score, m.score);
    second_->product = std::max(second_->product, m.product);
    second_->scoreThreshold = m.scoreThreshold;
    second_->productThreshold = m.productThreshold;
}

void EventTracker::endSecond()
{
    std::optional<EventGrowth> growth;
    if (event_ && std::exchange(event_->grown, false)) {
        growth = event_->growth;
        event_->growth.peakFrame.reset();
    }
    index_.secondOver(*second_, std::move(growth));
    second_.reset();
}

void EventTracker::takeChange(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame)
{
    endEventIfQuiet(m.time);
    if (!event_) {
        beginEvent(m, mode, frame);
        return;
    }
    EventGrowth& growth = event_->growth;
    growth.end = m.time;
    if (m.score > growth.peakScore) {
        growth.peakScore = m.score;
        growth.peakFrame = frame;
    }
    growth.peakProduct = std::max(growth.peakProduct, m.product);
    event_->grown = true;
}

// The row is made at once, so that an event is kept however soon the
// program ends; its thumbnail comes with the second.
void EventTracker::beginEvent(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame)
{
    const EventKey key = nextKey_++;
    IndexedEvent event;
    event.start = m.time;
    event.end = m.time;
    event.scoreThreshold = m.scoreThreshold;
    event.productThreshold = m.productThreshold;
    event.peakScore = m.score;
    event.peakProduct = m.product;
    event.mode = mode;
    index_.begin(key, std::move(event));
    event_ = OpenEvent{EventGrowth{key, m.time, m.score, m.product, frame}, true};
    lastEvent_ = key;
}

// What an event gained was stored with the seconds before: by now, over
// two quiet seconds later, there is nothing left to send. A clock set back
// (the end of summer time) ends the event too.
void EventTracker::endEventIfQuiet(double now)
{
    if (event_ && std::abs(now - event_->growth.end) > kQuietSecondsBetweenEvents)
        event_.reset();
}

// A recording that starts may hold the measuring for its whole length: the
// second of the change is stored now, not once measuring goes on.
void EventTracker::fileMade(IndexedFile file)
{
    if (second_)
        endSecond();
    if (lastEvent_)
        index_.addFile(*lastEvent_, std::move(file));
}

void EventTracker::stop()
{
    if (second_)
        endSecond();
    event_.reset();
}

}  // namespace varnok
