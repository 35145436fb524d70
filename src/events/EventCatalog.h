#pragma once

#include "events/EventRecords.h"
#include "events/SqliteDatabase.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnok {

// The event index as a reader sees it: what the browser lists, draws and
// deletes. A connection of its own beside the writer's; reading never waits
// for the writer (WAL), a delete waits for it at most a few seconds.
//
// Threads: one catalog is used by one thread at a time; each query reads the
// disk, so a window asks from a worker thread. Throws SqliteError when the
// file cannot be read.
class EventCatalog {
public:
    explicit EventCatalog(const std::filesystem::path& database);

    // Newest day first.
    std::vector<DayCount> days();
    // The day's events, oldest first, with their files; thumbnails are
    // fetched one by one.
    std::vector<IndexedEvent> eventsOn(const std::string& day);
    // The seconds stored in [from, to), oldest first.
    std::vector<SecondMeasure> measures(std::int64_t from, std::int64_t to);
    // The event's thumbnail, JPEG bytes; empty when it has none.
    std::vector<std::uint8_t> thumbnail(std::int64_t event);
    // Deletes the event's files (those still there and not being written)
    // and then its row; false, with the row kept, when a file could not go.
    bool removeEvent(std::int64_t event);

private:
    SqliteDatabase db_;
};

}  // namespace varnok
