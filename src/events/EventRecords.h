#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// Times in the event index are local wall-clock seconds counted as if the
// local time were UTC, the clock the monitor names its files by: SQLite's
// date(start, 'unixepoch') is the local day, and a file's stamp and its
// event's time agree whatever the time zone.

// A file an event made, as the index knows it.
struct IndexedFile {
    std::string path;
    std::string kind;  // "snapshot", "clip" or "recording"
    bool operator==(const IndexedFile&) const = default;
};

// An episode of measurements seen as change, from the first to the last.
struct IndexedEvent {
    std::int64_t id = 0;
    double start = 0;
    double end = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;
    int peakScore = 0;
    int peakProduct = 0;
    // "none", "snapshots", "clip" or "compressed"; "recording" for a clip
    // or compressed recording taken in from the save folder.
    std::string mode;
    std::vector<IndexedFile> files;
    bool hasThumbnail = false;
    bool operator==(const IndexedEvent&) const = default;
};

// The highest measures of one second of monitoring, and the thresholds then.
struct SecondMeasure {
    std::int64_t second = 0;
    int score = 0;
    int product = 0;
    int scoreThreshold = 0;
    int productThreshold = 0;
    bool operator==(const SecondMeasure&) const = default;
};

// A day with events, "yyyy-mm-dd", and how many.
struct DayCount {
    std::string day;
    int events = 0;
    bool operator==(const DayCount&) const = default;
};

}  // namespace varnok
