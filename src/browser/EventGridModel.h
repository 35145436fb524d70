#pragma once

#include "events/EventRecords.h"

#include <QAbstractListModel>
#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace varnok {

// The thumbnails' size in the grid.
inline constexpr QSize kThumbnailSize{128, 96};

// Shown in place of a thumbnail not loaded yet, or of none.
QPixmap placeholderThumbnail();

// The thumbnails kept decoded at most: a few screens of tiles. Those looked
// at longest ago go, and are asked for again when drawn again.
inline constexpr std::size_t kMostThumbnailsKept = 256;

// A day's events as the grid shows them: a thumbnail each, with its time,
// length and peak score. A thumbnail is asked for (`wanted`) the first time
// its tile is drawn, so only the tiles seen are ever loaded; until it comes,
// the placeholder stands in. Lives on the window's thread.
class EventGridModel : public QAbstractListModel {
public:
    explicit EventGridModel(std::function<void(std::int64_t event)> wanted, QObject* parent = nullptr);

    // Another day: its thumbnails are loaded afresh.
    void showEvents(std::vector<IndexedEvent> events);
    // The same day read again: the events known keep their thumbnails and
    // place, changed ones are updated, new ones added and gone ones (retention,
    // another window's delete) leave.
    void updateEvents(std::vector<IndexedEvent> events);
    void removeEvent(std::int64_t event);
    // A null picture: the event has none after all.
    void setThumbnail(std::int64_t event, const QImage& picture);

    const IndexedEvent* eventAt(const QModelIndex& index) const;
    QModelIndex indexOf(std::int64_t event) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Tile {
        IndexedEvent event;
        QPixmap thumbnail;
        bool asked = false;
        std::uint64_t loaded = 0;  // when its thumbnail came, in arrivals
    };
    struct Arrival {
        std::int64_t event;
        std::uint64_t number;
    };

    // Lets the thumbnails that came first go, beyond kMostThumbnailsKept.
    void forgetOldestThumbnails();

    void keepOnly(const std::vector<IndexedEvent>& events);
    QPixmap thumbnailOf(std::size_t row) const;
    int rowOf(std::int64_t event) const;

    std::function<void(std::int64_t)> wanted_;
    // Mutable: drawing a tile is what asks for its thumbnail.
    mutable std::vector<Tile> tiles_;
    std::deque<Arrival> arrivals_;  // a thumbnail's may be there twice: its latest counts
    std::uint64_t arrived_ = 0;
    std::size_t kept_ = 0;  // tiles holding a thumbnail
};

}  // namespace varnok
