#pragma once

#include "events/EventIndex.h"
#include "image/Frame24.h"

#include <cstdint>
#include <optional>
#include <string>

namespace varnok {

// A change seen after this many quiet seconds begins a new event; closer
// ones belong to the event before, so that a quiet measurement in the
// middle of someone walking through does not cut it in two.
inline constexpr double kQuietSecondsBetweenEvents = 2;

// One measurement, as the response judged it.
struct JudgedMeasurement {
    double time = 0;  // the index's clock (EventTimes.h)
    int score = 0;
    int product = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;
    bool change = false;
    bool recording = false;  // a compressed recording runs
};

// Turns the stream of measurements into what the index keeps: the highest
// measures of each second, stored once the second is over, and episodes of
// change with their peak, its frame and the files they made. Cheap enough
// for every measurement: the index is told at most a few times a second.
// An event that starts a compressed recording lasts at least as long as the
// recording: the measuring pauses at its start, and whatever is measured
// until its end belongs to the event.
//
// Threads: the window's; the frames it keeps share their pixels.
class EventTracker {
public:
    explicit EventTracker(EventIndex& index) : index_(index) {}

    // `mode` is what a change starts now; `frame` the picture measured.
    void measured(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame);
    // A file the response made: it belongs to the event under way, or the
    // one just over.
    void fileMade(IndexedFile file);
    // The compressed recording under way ended at `time`.
    void recordingEnded(double time);
    // Monitoring stopped: the second and the event under way are stored.
    void stop();

private:
    struct OpenEvent {
        EventGrowth growth;
        bool grown = false;  // since last sent
        bool recording = false;  // holds it open, quiet or not measured
    };

    void takeSecond(const JudgedMeasurement& m);
    void takeChange(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame);
    void beginEvent(const JudgedMeasurement& m, const std::string& mode, const Frame24& frame);
    void takePeak(const JudgedMeasurement& m, const Frame24& frame);
    // What the event gained since last sent; nothing when it gained nothing.
    std::optional<EventGrowth> takeGrowth();
    // The second under way is over: stored with what the event gained in it.
    void endSecond();
    void endEventIfQuiet(double now);

    EventIndex& index_;
    std::optional<SecondMeasure> second_;
    std::optional<OpenEvent> event_;
    std::optional<EventKey> lastEvent_;  // the latest event, open or over
    EventKey nextKey_ = 1;
};

}  // namespace varnok
