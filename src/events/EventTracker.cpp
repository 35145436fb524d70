#include "events/EventTracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnok {

void EventTracker::measured(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame)
{
    takeSecond(m);
    // A recording whose end is never told (a camera dialog stops its timer)
    // holds the event no longer.
    if (event_ && !m.recording)
        event_->recording = false;
    if (m.change)
        takeChange(m, mode, frame);
    else if (event_ && event_->recording)
        takePeak(m, frame);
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
    index_.secondOver(*second_, takeGrowth());
    second_.reset();
}

std::optional<EventGrowth> EventTracker::takeGrowth()
{
    if (!event_ || !std::exchange(event_->grown, false))
        return std::nullopt;
    EventGrowth growth = event_->growth;
    event_->growth.peakFrame.reset();
    return growth;
}

void EventTracker::takeChange(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame)
{
    endEventIfQuiet(m.time);
    if (!event_) {
        beginEvent(m, mode, frame);
        return;
    }
    event_->growth.end = m.time;
    event_->grown = true;
    takePeak(m, frame);
}

void EventTracker::takePeak(const JudgedMeasurement& m, const Frame24& frame)
{
    EventGrowth& growth = event_->growth;
    if (m.score > growth.peakScore) {
        growth.peakScore = m.score;
        growth.peakFrame = frame;
        event_->grown = true;
    }
    if (m.product > growth.peakProduct) {
        growth.peakProduct = m.product;
        event_->grown = true;
    }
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
    if (event_ && !event_->recording && std::abs(now - event_->growth.end) > kQuietSecondsBetweenEvents)
        event_.reset();
}

// A recording that starts holds the measuring for a while: the second of
// the change is stored now, not once measuring goes on.
void EventTracker::fileMade(IndexedFile file)
{
    if (second_)
        endSecond();
    if (!lastEvent_)
        return;
    if (file.kind == "recording" && event_ && event_->growth.key == *lastEvent_)
        event_->recording = true;
    index_.addFile(*lastEvent_, std::move(file));
}

// Stored at once: the measuring that would carry it may be seconds away.
void EventTracker::recordingEnded(double time)
{
    if (!event_ || !event_->recording)
        return;
    event_->recording = false;
    event_->growth.end = std::max(event_->growth.end, time);
    event_->grown = true;
    index_.grew(*takeGrowth());
}

void EventTracker::stop()
{
    if (second_)
        endSecond();
    event_.reset();
}

}  // namespace varnok
