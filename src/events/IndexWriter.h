#pragma once

#include "events/EventRecords.h"
#include "events/EventStore.h"
#include "image/Frame24.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnok {

// What kept the index from doing its work, for the log.
struct IndexTrouble {
    enum class Kind { MovedAside, CannotOpen, CannotWrite };
    Kind kind;
    std::string detail;  // where the damaged file went, or why
    bool operator==(const IndexTrouble&) const = default;
};

// How long the measures of each second are kept.
inline constexpr int kMeasureDays = 90;

// The window's name for an event, given before the index has a row for it.
using EventKey = std::uint64_t;

// What an event under way gained: its last change so far, its peak measures
// and, when the peak rose, the frame at the peak for its thumbnail.
struct EventGrowth {
    EventKey key = 0;
    double end = 0;
    int peakScore = 0;
    int peakProduct = 0;
    std::optional<Frame24> peakFrame;
};

// The index's side of the work: the store, the rows of the events the
// window still names, and what went wrong. Lives on the index's thread.
class IndexWriter {
public:
    explicit IndexWriter(std::filesystem::path database) : database_(std::move(database)) {}

    // A new or rebuilt index takes in the monitor's files in `saveFolder`.
    void open(const std::string& saveFolder);
    // An index that could not be opened is tried again now and then.
    void openAgainWhenDue();
    bool isOpen() const { return store_.has_value(); }
    EventStore& store() { return *store_; }

    void begin(EventKey key, const IndexedEvent& event);
    void grow(const EventGrowth& growth);
    void addFile(EventKey key, const IndexedFile& file);
    // The second's measures; the oldest seconds past kMeasureDays go now
    // and then, so that the index stays small without any retention.
    void measured(const SecondMeasure& measure);

    // What the writes since the last of these did is kept, or was rolled
    // back: rows of events begun meanwhile are known only once committed.
    void committed();
    // A write failed: a damaged file is moved aside and the index rebuilt;
    // any other failure is told once until a write succeeds again.
    void failed(const std::string& why, bool damaged);
    std::vector<IndexTrouble> takeTroubles();

private:
    std::optional<std::int64_t> rowOf(EventKey key) const;
    void tell(IndexTrouble::Kind kind, const std::string& detail, bool& told);
    void reopen();

    std::filesystem::path database_;
    std::string saveFolder_;
    std::optional<EventStore> store_;
    std::map<EventKey, std::int64_t> rows_;     // committed
    std::map<EventKey, std::int64_t> begun_;    // not yet committed
    std::vector<IndexTrouble> troubles_;
    bool openFailureTold_ = false;
    bool writeFailureTold_ = false;
    std::chrono::steady_clock::time_point lastOpening_;
    std::int64_t nextPruning_ = 0;
};

}  // namespace varnok
