#pragma once

#include "events/EventRecords.h"
#include "events/EventStore.h"
#include "image/Frame24.h"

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
    bool isOpen() const { return store_.has_value(); }
    EventStore& store() { return *store_; }

    void begin(EventKey key, const IndexedEvent& event);
    void grow(const EventGrowth& growth);
    void addFile(EventKey key, const IndexedFile& file);

    // A write failed: a damaged file is moved aside and the index rebuilt;
    // any other failure is told once until a write succeeds again.
    void failed(const std::string& why, bool damaged);
    void succeeded() { writeFailureTold_ = false; }
    std::vector<IndexTrouble> takeTroubles();

private:
    std::optional<std::int64_t> rowOf(EventKey key) const;
    void reopen();

    std::filesystem::path database_;
    std::string saveFolder_;
    std::optional<EventStore> store_;
    std::map<EventKey, std::int64_t> rows_;
    std::vector<IndexTrouble> troubles_;
    bool writeFailureTold_ = false;
};

}  // namespace varnok
