/*
 * Holds a day's events as tiles and gets their thumbnails on demand. Drawing a tile reaches
 * data(), which at the first need calls wanted_; the answer comes back through setThumbnail(),
 * which stores it, logs its arrival and lets the earliest ones go beyond the limit. A tile that
 * lost its thumbnail is unmarked, so its next drawing asks again. Rows are positions in tiles_, so
 * insertions and removals are wrapped in the begin and end calls that QAbstractListModel requires.
 */
#include "browser/EventGridModel.h"

#include "browser/EventTexts.h"

#include <QColor>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace varnok {

QPixmap placeholderThumbnail()
{
    // Built on the first call, not at program start, as a QPixmap needs the GUI application to
    // exist.
    static const QPixmap placeholder = [] {
        QPixmap picture(kThumbnailSize);
        picture.fill(QColor(0xd8, 0xd8, 0xd8));
        return picture;
    }();
    return placeholder;
}

EventGridModel::EventGridModel(std::function<void(std::int64_t)> wanted, QObject* parent)
    : QAbstractListModel(parent), wanted_(std::move(wanted))
{
}

void EventGridModel::showEvents(std::vector<IndexedEvent> events)
{
    beginResetModel();
    tiles_.clear();
    arrivals_.clear();
    // arrived_ runs on across days, so a number is not given twice.
    kept_ = 0;
    for (IndexedEvent& event : events)
        tiles_.push_back({std::move(event), {}, false});
    endResetModel();
}

void EventGridModel::updateEvents(std::vector<IndexedEvent> events)
{
    // Removals come first, because they shift the rows that the map below records.
    keepOnly(events);
    // Read anew every second while live: no search per event.
    std::unordered_map<std::int64_t, int> rows;
    for (std::size_t row = 0; row < tiles_.size(); ++row)
        rows[tiles_[row].event.id] = static_cast<int>(row);
    std::vector<IndexedEvent> added;
    for (IndexedEvent& event : events) {
        const auto known = rows.find(event.id);
        if (known == rows.end()) {
            added.push_back(std::move(event));
            continue;
        }
        const int row = known->second;
        Tile& tile = tiles_[static_cast<std::size_t>(row)];
        // A thumbnail that came late is asked for at the next drawing.
        if (event.hasThumbnail && !tile.event.hasThumbnail)
            tile.asked = false;
        // Replaced only after the comparison above, which needs the old flag.
        tile.event = std::move(event);
        emit dataChanged(index(row), index(row));
    }
    if (added.empty())
        return;
    // With 5 rows and 2 events added, the new rows are 5 to 6.
    beginInsertRows({}, rowCount(), rowCount() + static_cast<int>(added.size()) - 1);
    for (IndexedEvent& event : added)
        tiles_.push_back({std::move(event), {}, false});
    endInsertRows();
}

void EventGridModel::keepOnly(const std::vector<IndexedEvent>& events)
{
    std::unordered_set<std::int64_t> kept;
    for (const IndexedEvent& event : events)
        kept.insert(event.id);
    // From the end, so that a removal shifts only rows already looked at.
    for (int row = rowCount() - 1; row >= 0; --row)
        if (!kept.contains(tiles_[static_cast<std::size_t>(row)].event.id))
            removeEvent(tiles_[static_cast<std::size_t>(row)].event.id);
}

void EventGridModel::removeEvent(std::int64_t event)
{
    const int row = rowOf(event);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    // The arrival entry stays behind; forgetOldestThumbnails() skips it when its turn comes.
    if (!tiles_[static_cast<std::size_t>(row)].thumbnail.isNull())
        --kept_;
    tiles_.erase(tiles_.begin() + row);
    endRemoveRows();
}

void EventGridModel::setThumbnail(std::int64_t event, const QImage& picture)
{
    const int row = rowOf(event);
    if (row < 0 || picture.isNull())
        return;
    Tile& tile = tiles_[static_cast<std::size_t>(row)];
    // A replacement adds nothing, as kept_ counts tiles and not arrivals.
    if (tile.thumbnail.isNull())
        ++kept_;
    tile.thumbnail = QPixmap::fromImage(picture);
    // Numbers start at 1, so the 0 of a tile without a thumbnail matches no arrival.
    tile.loaded = ++arrived_;
    arrivals_.push_back({event, arrived_});
    emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    forgetOldestThumbnails();
}

void EventGridModel::forgetOldestThumbnails()
{
    // Arrivals of thumbnails since replaced or gone count for nothing: they
    // go too, once there are many.
    while ((kept_ > kMostThumbnailsKept || arrivals_.size() > 4 * kMostThumbnailsKept) && !arrivals_.empty()) {
        // The 257th thumbnail kept exceeds the limit of 256, so the tile of the front arrival
        // gives its own up.
        const Arrival oldest = arrivals_.front();
        arrivals_.pop_front();
        const int row = rowOf(oldest.event);
        if (row < 0)
            continue;
        Tile& tile = tiles_[static_cast<std::size_t>(row)];
        // A thumbnail set twice, as arrivals 1 and 5, has loaded at 5: entry 1 is skipped and
        // entry 5 decides.
        if (tile.loaded != oldest.number || tile.thumbnail.isNull())
            continue;
        tile.thumbnail = QPixmap();
        tile.asked = false;
        --kept_;
    }
}

const IndexedEvent* EventGridModel::eventAt(const QModelIndex& index) const
{
    return index.isValid() && index.row() < rowCount() ? &tiles_[static_cast<std::size_t>(index.row())].event
                                                       : nullptr;
}

QModelIndex EventGridModel::indexOf(std::int64_t event) const
{
    const int row = rowOf(event);
    return row < 0 ? QModelIndex() : index(row);
}

int EventGridModel::rowCount(const QModelIndex& parent) const
{
    // A list's items have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
}

QVariant EventGridModel::data(const QModelIndex& index, int role) const
{
    const IndexedEvent* event = eventAt(index);
    if (!event)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return tileText(*event);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return spokenTileText(*event);
    case Qt::DecorationRole:
        return thumbnailOf(static_cast<std::size_t>(index.row()));
    default:
        return {};
    }
}

QPixmap EventGridModel::thumbnailOf(std::size_t row) const
{
    Tile& tile = tiles_[row];
    if (!tile.thumbnail.isNull())
        return tile.thumbnail;
    if (tile.event.hasThumbnail && !tile.asked) {
        // Marked before the call, so that further drawings while the answer is awaited do not ask
        // again. wanted_ must be set: calling an empty std::function throws.
        tile.asked = true;
        wanted_(tile.event.id);
    }
    return placeholderThumbnail();
}

int EventGridModel::rowOf(std::int64_t event) const
{
    const auto found =
        std::find_if(tiles_.begin(), tiles_.end(), [event](const Tile& tile) { return tile.event.id == event; });
    return found == tiles_.end() ? -1 : static_cast<int>(found - tiles_.begin());
}

}  // namespace varnok
