/*
 * Opens the SQLite event index, replacing a damaged file with a fresh one, and turns each change
 * into prepared statements with bound values. Opening applies the connection settings, checks the
 * pages and then creates missing tables. File paths are normalised both when stored and when
 * forgotten, so the two sides match. No method here starts a transaction; a caller that wants
 * several writes to stand or fall together wraps them in one through database().
 */
#include "events/EventStore.h"

#include "events/EventSchema.h"

#include <sqlite3.h>

#include <string>
#include <system_error>

namespace varnok {
namespace {

namespace fs = std::filesystem;

// A damaged file can open fine and fail only when a page is read: the
// check reads them all.
void checkWhole(SqliteDatabase& db)
{
    SqliteStatement check = db.prepare("PRAGMA quick_check");
    // quick_check gives the single row "ok" for a sound file; otherwise its first row describes a
    // problem and becomes the error's text.
    if (check.step() && check.text(0) != "ok")
        throw SqliteError(SQLITE_CORRUPT, check.text(0));
}

SqliteDatabase openChecked(const fs::path& path)
{
    SqliteDatabase db(path, true);
    db.execute(kConnectionSettings);
    checkWhole(db);
    db.execute(kEventSchema);
    return db;
}

// "events.sqlite.damaged", or "-2", "-3"... beside a name already taken;
// its write-ahead log and shared memory go with it.
fs::path moveAside(const fs::path& path)
{
    fs::path aside = path.string() + ".damaged";
    for (int n = 2; fs::exists(aside); ++n)
        aside = path.string() + ".damaged-" + std::to_string(n);
    fs::rename(path, aside);
    // SQLite finds these by the database's name, so one left behind would sit beside the new
    // index. Either may be missing, hence the ignored errors.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        fs::rename(path.string() + suffix, aside.string() + suffix, ignored);
    }
    return aside;
}

// The monitor names a file by its folder and name; retention by the folder's
// listing: the same file either way.
std::string sameFile(const std::string& path)
{
    // Works on the text alone, without asking the disk: "/a/./b.jpg" and "/a//b.jpg" both become
    // "/a/b.jpg".
    return fs::path(path).lexically_normal().string();
}

bool isEmpty(SqliteDatabase& db)
{
    SqliteStatement count = db.prepare("SELECT (SELECT count(*) FROM events) + (SELECT count(*) FROM measures)");
    return count.step() && count.integer(0) == 0;
}

}  // namespace

EventStore::EventStore(const fs::path& path) : db_([&] {
    fs::create_directories(path.parent_path());
    try {
        return openChecked(path);
    } catch (const SqliteError& error) {
        if (!error.damaged())
            throw;
    }
    // Reached only after damage, when the failed connection has already gone out of scope. An
    // error from here on goes to the caller.
    movedAside_ = moveAside(path);
    return openChecked(path);
}())
{
    isNew_ = isEmpty(db_);
}

std::int64_t EventStore::addEvent(const IndexedEvent& event)
{
    db_.prepare("INSERT INTO events(started, ended, score_threshold, product_threshold, peak_score, peak_product, mode)"
                " VALUES(?, ?, ?, ?, ?, ?, ?)")
        .bind(1, event.start)
        .bind(2, event.end)
        .bind(3, event.scoreThreshold)
        .bind(4, event.productThreshold)
        .bind(5, event.peakScore)
        .bind(6, event.peakProduct)
        .bind(7, event.mode)
        .run();
    // Read before addFile, whose own inserts would change the last id.
    const std::int64_t id = db_.lastInsertId();
    for (const IndexedFile& file : event.files)
        addFile(id, file);
    return id;
}

void EventStore::updateEvent(std::int64_t id, double end, int peakScore, int peakProduct)
{
    db_.prepare("UPDATE events SET ended = ?, peak_score = ?, peak_product = ? WHERE id = ?")
        .bind(1, end)
        .bind(2, peakScore)
        .bind(3, peakProduct)
        .bind(4, id)
        .run();
}

void EventStore::setThumbnail(std::int64_t id, std::span<const std::uint8_t> jpeg)
{
    db_.prepare("UPDATE events SET thumbnail = ? WHERE id = ?").bind(1, jpeg).bind(2, id).run();
}

void EventStore::addFile(std::int64_t id, const IndexedFile& file)
{
    // The browser may have deleted the event meanwhile: its file is not kept.
    db_.prepare("INSERT OR IGNORE INTO files(event, path, kind)"
                " SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM events WHERE id = ?1)")
        .bind(1, id)
        .bind(2, sameFile(file.path))
        .bind(3, file.kind)
        .run();
}

void EventStore::putMeasure(const SecondMeasure& m)
{
    // A second stored with score 40 and product 7, then measured again as 35 and 9, ends as 40 and
    // 9 with the later thresholds.
    db_.prepare("INSERT INTO measures(second, score, product, score_threshold, product_threshold)"
                " VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(second) DO UPDATE SET"
                " score = max(score, ?2), product = max(product, ?3),"
                " score_threshold = ?4, product_threshold = ?5")
        .bind(1, m.second)
        .bind(2, m.score)
        .bind(3, m.product)
        .bind(4, m.scoreThreshold)
        .bind(5, m.productThreshold)
        .run();
}

void EventStore::forgetFiles(const std::vector<std::string>& paths)
{
    SqliteStatement owners = db_.prepare("SELECT DISTINCT event FROM files WHERE path = ?");
    SqliteStatement forget = db_.prepare("DELETE FROM files WHERE path = ?");
    // The bare ? is parameter 1 as well, so one bind fills both places.
    SqliteStatement dropEmpty =
        db_.prepare("DELETE FROM events WHERE id = ? AND NOT EXISTS (SELECT 1 FROM files WHERE event = ?1)");
    for (const std::string& path : paths) {
        // Owners are collected before the delete, which erases the rows that name them. An event
        // with two files survives the loss of the first and goes with the second.
        std::vector<std::int64_t> events;
        owners.bind(1, sameFile(path));
        while (owners.step())
            events.push_back(owners.integer(0));
        owners.reset();
        forget.bind(1, sameFile(path)).run();
        for (std::int64_t event : events)
            dropEmpty.bind(1, event).run();
    }
}

void EventStore::forgetBefore(std::int64_t second)
{
    // Judged by the end, so an event that began earlier but ended at or after `second` stays; file
    // rows go by cascade.
    db_.prepare("DELETE FROM events WHERE ended < ?").bind(1, static_cast<double>(second)).run();
    forgetMeasuresBefore(second);
}

void EventStore::forgetMeasuresBefore(std::int64_t second)
{
    db_.prepare("DELETE FROM measures WHERE second < ?").bind(1, second).run();
}

}  // namespace varnok
