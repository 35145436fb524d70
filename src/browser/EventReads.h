#pragma once

#include "events/EventCatalog.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <string>
#include <vector>

namespace varnok {

// What the event browser reads from the index, each a question its worker
// answers (EventCatalogWorker); the pictures are decoded there too, so that
// the window only shows them. Any thread, one catalog at a time.

// Today as the index names days, "yyyy-mm-dd" (EventRecords.h).
std::string today();

struct DayRead {
    std::string day;
    std::vector<IndexedEvent> events;
    std::vector<SecondMeasure> measures;
};

// The day's events and its measures from `fromSecond` on (all with 0).
DayRead readDay(EventCatalog& catalog, const std::string& day, std::int64_t fromSecond = 0);

// The event's thumbnail fitted to `size`; a null image when it has none.
QImage readThumbnail(EventCatalog& catalog, std::int64_t event, QSize size);

// The event as its details show it: its picture large and which of its
// files are still there.
struct EventLook {
    std::int64_t event = 0;
    QImage picture;
    std::string snapshot;  // the picture's file; empty for the thumbnail
    std::vector<bool> present;  // by its files' order
};

EventLook readLook(EventCatalog& catalog, const IndexedEvent& event, QSize size);

// A snapshot no larger than `size`; a null image when it cannot be read.
QImage readSnapshot(const std::string& path, QSize size);

}  // namespace varnok
