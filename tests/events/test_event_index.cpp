// The event index's file: made when missing, moved aside and rebuilt from
// the saved files when damaged, and read and pruned by its catalog.
#include "events/EventCatalog.h"
#include "events/EventIndex.h"
#include "events/EventStore.h"
#include "events/EventTimes.h"
#include "record/FileLock.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnok::test {
namespace {

// Runs EventIndex on a real SQLite file and a folder of saved files in a temporary home, and reads
// the outcome back through EventCatalog. SavedFiles lays out the folder, and its openIndex opens
// the index, settles it and returns the troubles; expectTakenIn states what an index built from
// that folder must hold. Tests that feed the index directly call settle before they read rows or
// troubles.
void writeBytes(const fs::path& file, const std::string& bytes, std::streamoff at = 0)
{
    // Opening with both in and out keeps the bytes already there, so a write at 4096 changes only
    // the middle of a file. That mode fails on a missing file, which the second open then creates.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!out)
        out.open(file, std::ios::out | std::ios::binary);
    out.seekp(at);
    out << bytes;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

IndexedEvent eventAt(double start, std::vector<IndexedFile> files = {})
{
    IndexedEvent event;
    event.start = start;
    event.end = start + 1;
    event.mode = "snapshots";
    event.files = std::move(files);
    return event;
}

// A save folder with a series of snapshots, a recording an hour later and
// a file that is not the monitor's.
struct SavedFiles {
    // Declared first, because the initialisers of database and folder read its path.
    TempFolder home;
    fs::path database = home.path() / "state/varnok/events.sqlite";
    fs::path folder = home.path() / "saves";
    std::vector<std::string> series, recording;

    SavedFiles()
    {
        fs::create_directories(folder);
        for (const char* name : {"2026-12-01(10-00-00).jpg", "2026-12-01(10-00-01).jpg", "2026-12-01(10-00-02).jpg"})
            series.push_back(touch(name));
        recording.push_back(touch("2026-12-01(11-00-00).avi"));
        // Kept in neither list, so an event that took it in would fail the path comparisons.
        touch("holiday.jpg");
    }
    std::string touch(const char* name) const
    {
        writeBytes(folder / name, "x");
        return (folder / name).string();
    }
    // The index is destroyed on return, so each call is a new opening of the same database file.
    std::vector<IndexTrouble> openIndex() const
    {
        EventIndex index(database);
        index.open(folder.string());
        index.settle();
        return index.takeTroubles();
    }
    std::vector<IndexedEvent> eventsOnFirst() const { return EventCatalog(database).eventsOn("2026-12-01"); }
};

std::vector<std::string> pathsOf(const IndexedEvent& event)
{
    std::vector<std::string> paths;
    for (const IndexedFile& file : event.files)
        paths.push_back(file.path);
    return paths;
}

// The three snapshots a second apart must form one event from 10:00:00 to 10:00:02, and the
// recording an hour later a second one, which gives the day its count of 2.
void expectTakenIn(const SavedFiles& saved)
{
    EXPECT_EQ(EventCatalog(saved.database).days(), (std::vector<DayCount>{{"2026-12-01", 2}}));
    const std::vector<IndexedEvent> events = saved.eventsOnFirst();
    // A failed ASSERT leaves only this helper, not the calling test; it guards the indexing below.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(pathsOf(events[0]), saved.series);
    EXPECT_EQ(events[0].start, stampSeconds("2026-12-01(10-00-00)"));
    EXPECT_EQ(events[0].end, stampSeconds("2026-12-01(10-00-02)"));
    EXPECT_EQ(events[0].mode, "snapshots");
    EXPECT_EQ(pathsOf(events[1]), saved.recording);
    EXPECT_EQ(events[1].files.at(0).kind, "recording");
}

TEST(EventIndexFile, ANewIndexTakesInTheFilesAlreadySavedAndAnOpenedOneDoesNotTwice)
{
    SavedFiles saved;
    EXPECT_TRUE(saved.openIndex().empty());
    expectTakenIn(saved);
    // Saved after the index was built: scanning the folder again at the next opening would add a
    // third event at 12:00.
    saved.touch("2026-12-01(12-00-00).jpg");
    EXPECT_TRUE(saved.openIndex().empty());
    EXPECT_EQ(saved.eventsOnFirst().size(), 2u) << "an index that was there is kept as it is";
}

// A database that is not one, one whose pages were overwritten, one cut short.
TEST(EventIndexFile, ADamagedIndexIsMovedAsideOnceAndRebuiltFromTheSavedFiles)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
    };
    const auto filledIndex = [](const fs::path& file) {
        EventStore store(file);
        for (int i = 0; i < 400; ++i)
            store.addEvent(eventAt(1e9 + i * 10, {{"/saves/x" + std::to_string(i) + ".jpg", "snapshot"}}));
        // Moves the rows from the write-ahead log into the main file and empties the log, so that
        // the damage done to the main file hits them.
        store.database().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    };
    for (const Case& c : {Case{"not a database", [](const fs::path& file) { writeBytes(file, "my notes\n"); }},
                          Case{"pages overwritten",
                               [&](const fs::path& file) {
                                   filledIndex(file);
                                   // Overwrites bytes 4096 to 12287 and leaves the SQLite header
                                   // at the start of the file whole, so the file still begins like
                                   // a database.
                                   writeBytes(file, std::string(8192, '\xA5'), 4096);
                               }},
                          Case{"cut short", [&](const fs::path& file) {
                                   filledIndex(file);
                                   fs::resize_file(file, fs::file_size(file) / 2);
                               }}}) {
        SavedFiles saved;
        // The damage is done before any index has been opened here, so the folder has to be made
        // by hand.
        fs::create_directories(saved.database.parent_path());
        c.damage(saved.database);
        // Read before the index opens, to compare with the file moved aside.
        const std::string damaged = bytesOf(saved.database);

        const std::vector<IndexTrouble> troubles = saved.openIndex();
        ASSERT_EQ(troubles.size(), 1u) << c.name;
        EXPECT_EQ(troubles[0].kind, IndexTrouble::Kind::MovedAside) << c.name;
        EXPECT_EQ(troubles[0].detail, saved.database.string() + ".damaged") << c.name;
        EXPECT_EQ(bytesOf(troubles[0].detail), damaged) << c.name << ": kept as it was, for whoever wants it";
        expectTakenIn(saved);
        EXPECT_TRUE(saved.openIndex().empty()) << c.name << ": the new index is sound";
    }
}

TEST(EventIndexFile, AnIndexThatCannotBeMadeIsSaidOnceAndTheMonitorGoesOn)
{
    SavedFiles saved;
    // The database belongs in state/varnok, and a plain file named state keeps that folder from
    // being made.
    writeBytes(saved.home.path() / "state", "a file where the folder should be");
    EventIndex index(saved.database);
    index.open(saved.folder.string());
    // Told to an index that failed to open: these calls must neither crash nor add a second
    // trouble to the one from open.
    index.begin(1, eventAt(1e9));
    index.secondOver({1000000000, 5, 5, 3, 6}, std::nullopt);
    index.settle();
    const std::vector<IndexTrouble> troubles = index.takeTroubles();
    ASSERT_EQ(troubles.size(), 1u);
    EXPECT_EQ(troubles[0].kind, IndexTrouble::Kind::CannotOpen);
}

// Deleted by hand: still listed, to be shown as missing, and deleting the
// event then is no error. Being written: the event stays.
TEST(EventIndexFile, DeletingAnEventRemovesItsFilesButNotOneBeingWritten)
{
    SavedFiles saved;
    ASSERT_TRUE(saved.openIndex().empty());
    fs::remove(saved.series[1]);
    std::vector<IndexedEvent> events = saved.eventsOnFirst();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(pathsOf(events[0]), saved.series);

    EventCatalog catalog(saved.database);
    {
        // Held as a recorder would hold it, until the end of the block. Meanwhile removeEvent must
        // return false and leave the file.
        const FileLock writing(saved.recording[0]);
        ASSERT_TRUE(writing.held());
        EXPECT_FALSE(catalog.removeEvent(events[1].id));
        EXPECT_TRUE(fs::exists(saved.recording[0]));
    }
    // One of this event's three files is already gone from the disk, and the removal must still
    // succeed.
    EXPECT_TRUE(catalog.removeEvent(events[0].id));
    for (const std::string& file : saved.series)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(saved.folder / "holiday.jpg"));
    events = saved.eventsOnFirst();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(pathsOf(events[0]), saved.recording);
}

// The browser deleted the event the monitor is still recording: what the
// monitor goes on telling of it is let go, and the second's measures stay.
TEST(EventIndexFile, AnEventDeletedWhileItRunsTakesNoFilesAndLosesNoMeasures)
{
    SavedFiles saved;
    EventIndex index(saved.database);
    index.open(saved.folder.string());
    const double noon = *stampSeconds("2026-12-01(12-00-00)");
    // The 7 is the number under which the later addFile and EventGrowth name this event;
    // removeEvent takes the catalog's own id instead.
    index.begin(7, eventAt(noon));
    index.settle();
    EventCatalog catalog(saved.database);
    const std::vector<IndexedEvent> before = saved.eventsOnFirst();
    ASSERT_EQ(before.size(), 3u);
    // The event at noon is later than the two taken in from the folder, so it is the last of the
    // three.
    ASSERT_TRUE(catalog.removeEvent(before.back().id));

    index.addFile(7, {saved.touch("2026-12-01(12-00-01).jpg"), "snapshot"});
    index.secondOver({static_cast<std::int64_t>(noon) + 1, 10, 20, 3, 6},
                     EventGrowth{7, noon + 1, 10, 20, Frame24(8, 8)});
    index.settle();
    EXPECT_TRUE(index.takeTroubles().empty());
    // Neither the late file nor the growth may bring the deleted event back, while the second told
    // along with them still counts as one measure.
    EXPECT_EQ(saved.eventsOnFirst().size(), 2u);
    EXPECT_EQ(catalog.measures(0, static_cast<std::int64_t>(noon) + 10).size(), 1u);
}

// A user's sqlite3 shell holds the write lock too long: the batches that
// waited in vain are told once and stored once the lock is let go.
TEST(EventIndexFile, BatchesThatFailAreToldOnceAndStoredWithTheNext)
{
    SavedFiles saved;
    EventIndex index(saved.database);
    index.open(saved.folder.string());
    index.settle();
    const double noon = *stampSeconds("2026-12-01(12-00-00)");
    const auto second = static_cast<std::int64_t>(noon);
    {
        SqliteDatabase shell(saved.database, false);
        // Takes the write lock at once, without waiting for a first write.
        shell.execute("BEGIN IMMEDIATE");
        index.begin(1, eventAt(noon));
        // Settling here and again after the next second makes two batches fail under the lock, yet
        // only one trouble may be told.
        index.settle();
        index.secondOver({second, 10, 20, 3, 6}, EventGrowth{1, noon + 0.5, 12, 24, std::nullopt});
        index.settle();
        const std::vector<IndexTrouble> troubles = index.takeTroubles();
        ASSERT_EQ(troubles.size(), 1u);
        EXPECT_EQ(troubles[0].kind, IndexTrouble::Kind::CannotWrite);
        shell.execute("ROLLBACK");
    }
    // This batch finds the lock free and must carry the earlier ones with it: the event begun at
    // noon, its first growth and both seconds. The end of noon + 1.5 and the peak of 13 come from
    // this last growth.
    index.secondOver({second + 1, 11, 22, 3, 6}, EventGrowth{1, noon + 1.5, 13, 26, std::nullopt});
    index.settle();
    EXPECT_TRUE(index.takeTroubles().empty());
    const std::vector<IndexedEvent> events = saved.eventsOnFirst();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].start, noon);
    EXPECT_EQ(events[2].end, noon + 1.5);
    EXPECT_EQ(events[2].peakScore, 13);
    EXPECT_EQ(EventCatalog(saved.database).measures(second, second + 2).size(), 2u);
}

// Retention by age takes the seconds and events before the oldest day kept,
// and by size the events whose files all went.
TEST(EventIndexFile, RetentionPrunesRowsWithTheirFilesAndByAge)
{
    SavedFiles saved;
    ASSERT_TRUE(saved.openIndex().empty());
    EventIndex index(saved.database);
    index.open(saved.folder.string());
    const double noon = *stampSeconds("2026-12-01(12-00-00)");
    index.begin(1, eventAt(noon));
    for (int s = 0; s < 3; ++s)
        index.secondOver({static_cast<std::int64_t>(noon) + s, 10, 20, 3, 6}, std::nullopt);
    index.filesGone({saved.series[0], saved.series[1]});
    // The same recording spelt with "/./" in its path; the index must still recognise it. It was
    // the event's only file, so the event goes too.
    index.filesGone({saved.folder.string() + "/./" + fs::path(saved.recording[0]).filename().string()});
    index.settle();
    std::vector<IndexedEvent> events = saved.eventsOnFirst();
    ASSERT_EQ(events.size(), 2u) << "the event with a file left, and the one without any";
    EXPECT_EQ(pathsOf(events[0]), std::vector<std::string>{saved.series[2]});
    EXPECT_EQ(events[1].start, noon);

    // The limit itself is kept: of the seconds noon, noon + 1 and noon + 2 only the last stays,
    // and both remaining events began before it.
    index.olderGone(static_cast<std::int64_t>(noon) + 2);
    index.settle();
    EventCatalog catalog(saved.database);
    EXPECT_TRUE(catalog.eventsOn("2026-12-01").empty());
    EXPECT_EQ(catalog.measures(0, static_cast<std::int64_t>(noon) + 10),
              (std::vector<SecondMeasure>{{static_cast<std::int64_t>(noon) + 2, 10, 20, 3, 6}}));
}

}  // namespace
}  // namespace varnok::test
