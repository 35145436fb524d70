// The event index of the monitor program over the demo camera, whose figure
// crosses the room for four seconds in every twenty: a program killed in the
// middle of an event leaves the event stored up to its last second.
#include "events/EventCatalog.h"
#include "events/EventStore.h"
#include "support/ChildProcess.h"
#include "support/Command.h"
#include "support/ProgramHome.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>

namespace varnok::test {
namespace {

// The newest event, once it has grown past its first measurement; nothing
// while there is none or the index cannot be read yet.
std::optional<IndexedEvent> grownEvent(const fs::path& database)
{
    if (!fs::exists(database))
        return std::nullopt;
    try {
        EventCatalog catalog(database);
        const std::vector<DayCount> days = catalog.days();
        if (days.empty())
            return std::nullopt;
        const std::vector<IndexedEvent> events = catalog.eventsOn(days.front().day);
        if (events.empty() || events.back().end <= events.back().start)
            return std::nullopt;
        return events.back();
    } catch (const SqliteError&) {
        return std::nullopt;
    }
}

TEST(ProgramEventIndex, AKillInTheMiddleOfAnEventLeavesItEndingAtTheLastSecondStored)
{
    ProgramHome user;
    const fs::path saves = user.home.path() / "saves";
    const fs::path database = user.home.path() / "state/varnok/events.sqlite";
    fs::create_directory(saves);
    const auto program =
        user.start({"--camera", "demo", "--mode", "snapshot", "--minimized", "--save-folder", saves.string()});
    ASSERT_TRUE(eventually([&] { return grownEvent(database).has_value(); }, std::chrono::seconds(120)))
        << user.log();
    program->signal(SIGKILL);
    ASSERT_TRUE(program->endedWithin(std::chrono::seconds(30)));

    EXPECT_FALSE(EventStore(database).movedAside()) << "a killed writer leaves a sound index";
    EventCatalog catalog(database);
    const std::vector<IndexedEvent> events = catalog.eventsOn(catalog.days().front().day);
    ASSERT_FALSE(events.empty());
    const IndexedEvent& event = events.back();
    // The figure may have left the room before the kill: the event ends in
    // the last second stored that saw change.
    const std::vector<SecondMeasure> seconds = catalog.measures(0, std::numeric_limits<std::int64_t>::max());
    const auto lastChange = std::find_if(seconds.rbegin(), seconds.rend(), [](const SecondMeasure& s) {
        return s.score >= s.scoreThreshold && s.product >= s.productThreshold;
    });
    ASSERT_NE(lastChange, seconds.rend());
    EXPECT_EQ(static_cast<std::int64_t>(std::floor(event.end)), lastChange->second);
    EXPECT_GT(event.peakScore, event.scoreThreshold);
    EXPECT_TRUE(event.hasThumbnail);
    ASSERT_FALSE(event.files.empty()) << "the snapshots of the event";
    EXPECT_TRUE(fs::exists(event.files.front().path));
}

}  // namespace
}  // namespace varnok::test
