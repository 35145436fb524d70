#pragma once

#include <string_view>

namespace varnok {

// The index's tables; made when missing, so that opening an index is also
// how one is made.
inline constexpr std::string_view kEventSchema = R"sql(
CREATE TABLE IF NOT EXISTS events(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started REAL NOT NULL,
    ended REAL NOT NULL,
    score_threshold INTEGER NOT NULL,
    product_threshold INTEGER NOT NULL,
    peak_score INTEGER NOT NULL,
    peak_product INTEGER NOT NULL,
    mode TEXT NOT NULL,
    thumbnail BLOB);
CREATE INDEX IF NOT EXISTS events_by_start ON events(started);
CREATE INDEX IF NOT EXISTS events_by_end ON events(ended);
CREATE TABLE IF NOT EXISTS files(
    event INTEGER NOT NULL REFERENCES events(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    kind TEXT NOT NULL,
    PRIMARY KEY(event, path));
CREATE INDEX IF NOT EXISTS files_by_path ON files(path);
CREATE TABLE IF NOT EXISTS measures(
    second INTEGER PRIMARY KEY,
    score INTEGER NOT NULL,
    product INTEGER NOT NULL,
    score_threshold INTEGER NOT NULL,
    product_threshold INTEGER NOT NULL);
)sql";

// Every connection: the writer's commits survive a killed process (WAL),
// a reader never waits for them, and an event's file rows go with it.
inline constexpr std::string_view kConnectionSettings =
    "PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL;";

}  // namespace varnok
