/*
 * Answers the browser's questions from the event index and deletes events at its request. Rows of
 * prepared queries are copied into records, so the results outlive the statements. A day's events
 * take two reads, one for the events and one for their files, joined in memory by event id.
 * Deletion works on disk and database together: files go first, and the row follows only when all
 * of them are gone.
 */
#include "events/EventCatalog.h"

#include "events/EventFiles.h"
#include "events/EventTimes.h"

#include <map>
#include <optional>

namespace varnok {
namespace {

// Gone already counts as removed: a file deleted by hand must not keep its
// event in the list.
bool removeFile(const std::string& path)
{
    // symlink_status does not follow links, so a link whose target is missing still counts as
    // present.
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found)
        return true;
    // Only the path matters to the removal, so key and size stay blank.
    return removeUnlessWritten(EventFile{path, {}, 0});
}

}  // namespace

EventCatalog::EventCatalog(const std::filesystem::path& database) : db_(database, false)
{
    // SQLite normally leaves foreign keys off on a new connection; without this, deleting an event
    // would leave its file rows behind.
    db_.execute("PRAGMA foreign_keys=ON");
}

std::vector<DayCount> EventCatalog::days()
{
    SqliteStatement query = db_.prepare(
        "SELECT date(started, 'unixepoch') AS day, count(*) FROM events GROUP BY day ORDER BY day DESC");
    std::vector<DayCount> days;
    while (query.step())
        days.push_back({query.text(0), static_cast<int>(query.integer(1))});
    return days;
}

std::vector<IndexedEvent> EventCatalog::eventsOn(const std::string& day)
{
    const std::optional<std::int64_t> start = dayStart(day);
    if (!start)
        return {};
    // An event belongs to the day it starts in: one from 23:59 to 00:03 is listed under the first
    // day only.
    SqliteStatement query = db_.prepare(
        "SELECT id, started, ended, score_threshold, product_threshold, peak_score, peak_product, mode,"
        " thumbnail IS NOT NULL FROM events WHERE started >= ?1 AND started < ?2 ORDER BY started, id");
    query.bind(1, *start).bind(2, *start + kDaySeconds);
    std::vector<IndexedEvent> events;
    std::map<std::int64_t, std::size_t> byId;
    while (query.step()) {
        // An index, not a pointer, since push_back may move the events; it is taken before the
        // push, so the first event gets 0.
        byId[query.integer(0)] = events.size();
        events.push_back({query.integer(0), query.real(1), query.real(2), static_cast<int>(query.integer(3)),
                          static_cast<int>(query.integer(4)), static_cast<int>(query.integer(5)),
                          static_cast<int>(query.integer(6)), query.text(7), {}, query.integer(8) != 0});
    }
    SqliteStatement files = db_.prepare(
        "SELECT files.event, files.path, files.kind FROM files JOIN events ON events.id = files.event"
        " WHERE events.started >= ?1 AND events.started < ?2 ORDER BY files.path");
    files.bind(1, *start).bind(2, *start + kDaySeconds);
    // An event the writer committed between the two reads waits for the next.
    while (files.step())
        if (const auto event = byId.find(files.integer(0)); event != byId.end())
            events[event->second].files.push_back({files.text(1), files.text(2)});
    return events;
}

std::vector<SecondMeasure> EventCatalog::measures(std::int64_t from, std::int64_t to)
{
    SqliteStatement query = db_.prepare(
        "SELECT second, score, product, score_threshold, product_threshold FROM measures"
        " WHERE second >= ? AND second < ? ORDER BY second");
    query.bind(1, from).bind(2, to);
    std::vector<SecondMeasure> seconds;
    while (query.step())
        seconds.push_back({query.integer(0), static_cast<int>(query.integer(1)), static_cast<int>(query.integer(2)),
                           static_cast<int>(query.integer(3)), static_cast<int>(query.integer(4))});
    return seconds;
}

std::vector<std::uint8_t> EventCatalog::thumbnail(std::int64_t event)
{
    SqliteStatement query = db_.prepare("SELECT thumbnail FROM events WHERE id = ?");
    query.bind(1, event);
    return query.step() ? query.blob(0) : std::vector<std::uint8_t>();
}

// Under the write lock, so that no file the monitor adds meanwhile is left
// on disk without its row.
bool EventCatalog::removeEvent(std::int64_t event)
{
    SqliteTransaction transaction(db_);
    SqliteStatement files = db_.prepare("SELECT path FROM files WHERE event = ?");
    files.bind(1, event);
    bool allGone = true;
    // The removal stands left of &&, so after one file fails the rest are still tried; on a later
    // call those already gone count as removed.
    while (files.step())
        allGone = removeFile(files.text(0)) && allGone;
    if (allGone)
        db_.prepare("DELETE FROM events WHERE id = ?").bind(1, event).run();
    transaction.commit();
    return allGone;
}

}  // namespace varnok
