#pragma once

#include "events/EventRecords.h"
#include "events/SqliteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnok {

// The event index as its writer keeps it, in an SQLite file that other
// programs may read:
//   events(id, started, ended, score_threshold, product_threshold,
//          peak_score, peak_product, mode, thumbnail JPEG)
//   files(event, path, kind)           a row a file an event made
//   measures(second, score, product, score_threshold, product_threshold)
// Times as in EventRecords.h. Written in WAL mode, so that a reader never
// waits and a killed writer loses no committed transaction.
//
// Threads: made, used and destroyed on one thread, the index's own.
class EventStore {
public:
    // Opens the index at `path`, making it and its folder when missing. A
    // file that is damaged or not a database is moved aside (movedAside())
    // and a new one made. Throws SqliteError or filesystem_error when no
    // index can be had there.
    explicit EventStore(const std::filesystem::path& path);

    // Where a damaged file went, when one did.
    const std::optional<std::filesystem::path>& movedAside() const { return movedAside_; }
    // Made just now, empty: the caller may take in the files already saved.
    bool isNew() const { return isNew_; }

    // Inserts the event with its files (its id is ignored) and returns the id.
    std::int64_t addEvent(const IndexedEvent& event);
    void updateEvent(std::int64_t id, double end, int peakScore, int peakProduct);
    void setThumbnail(std::int64_t id, std::span<const std::uint8_t> jpeg);
    void addFile(std::int64_t id, const IndexedFile& file);
    // Keeps the highest of what the second held and `measure`.
    void putMeasure(const SecondMeasure& measure);
    // The files went (retention): their rows go, and so does an event that
    // is left with none.
    void forgetFiles(const std::vector<std::string>& paths);
    // Events and measures from before `second` go (retention by age).
    void forgetBefore(std::int64_t second);
    void forgetMeasuresBefore(std::int64_t second);

    SqliteDatabase& database() { return db_; }

private:
    std::optional<std::filesystem::path> movedAside_;  // before the database, which sets it on opening
    SqliteDatabase db_;
    bool isNew_ = false;
};

}  // namespace varnok
