// How measurements become the index's events and seconds.
#include "events/EventCatalog.h"
#include "events/EventIndex.h"
#include "support/IndexedRows.h"
#include "events/EventTracker.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>


namespace varnok::test {
namespace {

constexpr double kNoon = 1.8e9;  // 2027-01-15 08:00, on the index's clock

struct Tracked {
    TempFolder home;
    fs::path database = home.path() / "events.sqlite";
    EventIndex index{database};
    EventTracker tracker{index};
    Frame24 frame{16, 12};

    Tracked() { index.open(home.path().string()); }
    void measure(double at, int score, bool change = true, bool recording = false)
    {
        tracker.measured({kNoon + at, score, 2 * score, 10, 20, change, recording}, "snapshots", frame);
    }
    std::vector<IndexedEvent> events() { return storedEvents(index, database); }
    std::vector<SecondMeasure> seconds() { return storedSeconds(index, database); }
};

// Changes up to two seconds apart make one event; quiet measurements
// between them do not split it.
TEST(EventTracker, ChangesCloseTogetherAreOneEventAndAPauseBeginsAnother)
{
    Tracked t;
    t.measure(0, 30);
    t.measure(1, 5, false);
    t.measure(1.5, 50);
    t.measure(3.4, 40);
    t.measure(4.5, 5, false);
    t.measure(5.9, 35);
    t.tracker.stop();
    const std::vector<IndexedEvent> events = t.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].start, kNoon);
    EXPECT_EQ(events[0].end, kNoon + 3.4);
    EXPECT_EQ(events[0].peakScore, 50);
    EXPECT_EQ(events[0].peakProduct, 100);
    EXPECT_EQ(events[1].start, kNoon + 5.9);
    EXPECT_EQ(events[1].end, kNoon + 5.9);
}

TEST(EventTracker, EachSecondKeepsItsHighestMeasures)
{
    Tracked t;
    t.measure(0.1, 5, false);
    t.measure(0.5, 9, false);
    t.measure(0.9, 3, false);
    t.measure(1.2, 4, false);
    t.tracker.stop();
    const auto noon = static_cast<std::int64_t>(kNoon);
    EXPECT_EQ(t.seconds(), (std::vector<SecondMeasure>{{noon, 9, 18, 10, 20}, {noon + 1, 4, 8, 10, 20}}));
}

// Summer time ends: the clock goes back an hour in the middle of an event.
TEST(EventTracker, AClockSetBackEndsTheEventUnderWay)
{
    Tracked t;
    t.measure(0, 30);
    t.measure(1, 30);
    t.measure(-3600, 40);
    t.tracker.stop();
    const std::vector<IndexedEvent> events = t.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].start, kNoon - 3600);
    EXPECT_EQ(events[1].start, kNoon);
    EXPECT_EQ(events[1].end, kNoon + 1);
}

// A compressed recording pauses the measuring: the change that started it
// is stored when its file is told.
TEST(EventTracker, AFileMadeStoresTheSecondOfTheChangeAtOnce)
{
    Tracked t;
    t.measure(0.2, 30);
    t.measure(0.6, 60);
    t.tracker.fileMade({"/saves/2027-01-15(08-00-00).avi", "recording"});
    const std::vector<IndexedEvent> events = t.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].peakScore, 60);
    EXPECT_TRUE(events[0].hasThumbnail);
    EXPECT_EQ(events[0].files.size(), 1u);
    EXPECT_EQ(t.seconds().size(), 1u);
}

// The measuring pauses when a compressed recording starts and goes on with
// a new reference about six seconds later, while it still runs; it pauses
// again when the recording ends.
TEST(EventTracker, AnEventThatStartsARecordingLastsToItsEndWithTheHighestMeasuredMeanwhile)
{
    struct Measured {
        double at;
        int score;
        bool change;
    };
    struct Case {
        const char* name;
        std::vector<Measured> during;  // while the recording runs
        int peak;
        double end;
    };
    const Case cases[] = {
        {"not measured", {}, 30, 12},
        {"quiet", {{6.5, 12, false}, {7, 25, false}}, 30, 12},
        {"quiet, but higher", {{6.5, 45, false}, {7, 8, false}}, 45, 12},
        {"a change", {{6.5, 8, false}, {7, 70, true}, {11.5, 9, false}}, 70, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tracked t;
        t.measure(0, 30);
        t.tracker.fileMade({"/saves/2027-01-15(08-00-00).avi", "recording"});
        for (const Measured& m : c.during)
            t.measure(m.at, m.score, m.change, true);
        t.tracker.recordingEnded(kNoon + 12);
        ASSERT_EQ(t.events().size(), 1u);
        EXPECT_EQ(t.events()[0].end, kNoon + c.end) << "stored at the end, not with the next measurement";

        t.measure(18.5, 5, false);
        t.measure(19, 40);
        t.tracker.stop();
        const std::vector<IndexedEvent> events = t.events();
        ASSERT_EQ(events.size(), 2u) << "a change after the warm-up begins another";
        EXPECT_EQ(events[0].start, kNoon);
        EXPECT_EQ(events[0].end, kNoon + c.end);
        EXPECT_EQ(events[0].peakScore, c.peak);
        EXPECT_EQ(events[0].peakProduct, 2 * c.peak);
        EXPECT_EQ(events[0].files.size(), 1u);
        EXPECT_EQ(events[1].start, kNoon + 19);
        EXPECT_TRUE(events[1].files.empty());
    }
}

// A camera dialog stops the recording's timer: its end is never told, and
// the event ends as any other once measuring goes on.
TEST(EventTracker, ARecordingWhoseEndIsNeverToldHoldsTheEventNoLonger)
{
    Tracked t;
    t.measure(0, 30);
    t.tracker.fileMade({"/saves/2027-01-15(08-00-00).avi", "recording"});
    t.measure(6.5, 5, false);
    t.measure(7, 40);
    t.tracker.stop();
    const std::vector<IndexedEvent> events = t.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].end, kNoon);
    EXPECT_EQ(events[1].start, kNoon + 7);
}

}  // namespace
}  // namespace varnok::test
