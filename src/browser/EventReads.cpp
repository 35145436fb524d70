/*
 * Answers the browser's questions from the catalog and the disk. Thumbnails are decoded from the
 * catalog's JPEG bytes, snapshots from their own files. readLook() combines both: it notes which
 * files exist and picks the picture, the first snapshot that can be read or else the thumbnail.
 */
#include "browser/EventReads.h"

#include "host/QtText.h"
#include "events/EventTimes.h"

#include <QDate>

#include <algorithm>
#include <filesystem>

namespace varnok {
namespace {

QImage fitted(const QImage& picture, QSize size)
{
    return picture.isNull() ? picture : picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A large snapshot is kept no larger than the pane can show.
QImage within(const QImage& picture, QSize size)
{
    // For a limit of 360x270, a 200x100 picture stays as it is and a 720x540 one comes down to
    // 360x270.
    if (picture.width() <= size.width() && picture.height() <= size.height())
        return picture;
    return fitted(picture, size);
}

QImage decoded(const std::vector<std::uint8_t>& jpeg)
{
    return QImage::fromData(jpeg.data(), static_cast<int>(jpeg.size()), "JPG");
}

bool exists(const std::string& path)
{
    std::error_code error;
    // This overload reports an error as false instead of throwing, so a path that cannot be
    // checked counts as gone.
    return std::filesystem::exists(path, error);
}

}  // namespace

std::string today()
{
    return toUtf8(QDate::currentDate().toString(Qt::ISODate));
}

DayRead readDay(EventCatalog& catalog, const std::string& day, std::int64_t fromSecond)
{
    const std::int64_t start = dayStart(day).value_or(0);
    // A fromSecond before the day's start is raised to it, so 0 reads the whole day.
    return {day, catalog.eventsOn(day), catalog.measures(std::max(start, fromSecond), start + kDaySeconds)};
}

QImage readThumbnail(EventCatalog& catalog, std::int64_t event, QSize size)
{
    return fitted(decoded(catalog.thumbnail(event)), size);
}

EventLook readLook(EventCatalog& catalog, const IndexedEvent& event, QSize size)
{
    EventLook look{event.id, {}, {}, {}};
    for (const IndexedFile& file : event.files) {
        look.present.push_back(exists(file.path));
        // An unreadable snapshot leaves the picture null, so the next one is tried.
        if (look.picture.isNull() && file.kind == "snapshot" && look.present.back()) {
            look.picture = readSnapshot(file.path, size);
            look.snapshot = file.path;
        }
    }
    // Not scaled up here: the pane scales what it shows to its size.
    if (look.picture.isNull() && event.hasThumbnail) {
        look.picture = decoded(catalog.thumbnail(event.id));
        // A snapshot that could not be read may have left its path here.
        look.snapshot.clear();
    }
    return look;
}

QImage readSnapshot(const std::string& path, QSize size)
{
    return within(QImage(toQString(path)), size);
}

}  // namespace varnok
