/*
 * Groups the files of a folder into events by the gaps between their stamps and stores each event
 * once a later file proves it over, the last one after the loop. It all runs in one transaction,
 * so a failure midway leaves none of the events behind.
 */
#include "events/FolderIntake.h"

#include "events/EventFiles.h"
#include "events/EventTimes.h"

#include <optional>

namespace varnok {
namespace {

bool isSnapshot(const EventFile& file)
{
    return file.path.extension() == ".jpg";
}

IndexedEvent eventOf(const EventFile& file, double time)
{
    IndexedEvent event;
    event.start = time;
    event.end = time;
    event.mode = isSnapshot(file) ? "snapshots" : "recording";
    return event;
}

}  // namespace

void takeInFolder(EventStore& store, const std::string& folder)
{
    SqliteTransaction transaction(store.database());
    std::optional<IndexedEvent> event;
    for (const EventFile& file : eventFilesIn(folder)) {
        const std::optional<double> time = stampSeconds(file.key.stamp);
        if (!time)
            continue;
        // Measured from the latest file, not the first: stamps at 0, 8 and 16 seconds make one
        // event, and one at 27 begins the next.
        if (event && *time - event->end > kIntakeGapSeconds) {
            store.addEvent(*event);
            event.reset();
        }
        if (!event)
            event = eventOf(file, *time);
        event->end = *time;
        event->files.push_back({file.path.string(), isSnapshot(file) ? "snapshot" : "recording"});
    }
    if (event)
        store.addEvent(*event);
    transaction.commit();
}

}  // namespace varnok
