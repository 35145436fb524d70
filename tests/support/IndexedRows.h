#pragma once

// What an event index holds, read as the browser reads it, once the index
// has stored everything it was told.
#include "events/EventCatalog.h"
#include "events/EventIndex.h"

#include <filesystem>
#include <limits>
#include <vector>

namespace varnok::test {

inline std::vector<IndexedEvent> storedEvents(EventIndex& index, const std::filesystem::path& database)
{
    index.settle();
    EventCatalog catalog(database);
    std::vector<IndexedEvent> all;
    for (const DayCount& day : catalog.days())
        for (IndexedEvent& event : catalog.eventsOn(day.day))
            all.push_back(std::move(event));
    return all;
}

inline std::vector<SecondMeasure> storedSeconds(EventIndex& index, const std::filesystem::path& database)
{
    index.settle();
    return EventCatalog(database).measures(0, std::numeric_limits<std::int64_t>::max());
}

}  // namespace varnok::test
