#pragma once

#include "events/EventRecords.h"

#include <QString>

namespace varnok {

// How the event browser words an event, on the index's clock (EventRecords.h).

// Under its thumbnail: "12:00:05", its length and its peak score, a line each.
QString tileText(const IndexedEvent& event);
// The same on one line, for assistive tools.
QString spokenTileText(const IndexedEvent& event);
// Its times, length, peaks against the thresholds then, and mode, a line each.
QString measuresText(const IndexedEvent& event);
// A file's name and kind, or that it is gone.
QString fileText(const IndexedFile& file, bool present);

inline const QString kFileGone = QStringLiteral("檔案已不存在");

}  // namespace varnok
