/*
 * Plays lists of happenings against a virtual clock and records when a note is told and with what
 * count. A happening in a quiet time is told at once with count 0 and starts a period of 60000 ms;
 * later ones in that period are only counted, and the count is told at its end. The clock must
 * reach each happening before it is reported, and must run on afterwards so that the last count
 * comes out.
 */
#include "controls/ThrottledNote.h"
#include "controls/VirtualTimerHost.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace varnok::test {
namespace {

// What was told: when (virtual ms) and how many it stood for besides itself.
using Told = std::vector<std::pair<std::int64_t, int>>;

TEST(ThrottledNote, TellsTheFirstAtOnceAndTheRestOfAPeriodByTheirNumber)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> happenings;  // virtual ms, rising
        std::int64_t until;
        Told told;
    };
    // In the third case 0 is told at once and 10 is counted until 60000. Telling that count starts
    // another period, so 60001 waits until 120000 instead of being told at once.
    const Case cases[] = {
        {"once", {0}, 200000, {{0, 0}}},
        {"a burst", {0, 10, 20, 59999}, 200000, {{0, 0}, {60000, 3}}},
        {"a burst and one more at once after its count", {0, 10, 60001}, 200000, {{0, 0}, {60000, 1}, {120000, 1}}},
        {"a quiet period in between", {0, 130000, 130001}, 300000, {{0, 0}, {130000, 0}, {190000, 1}}},
        {"steady, once a second", {0, 1000, 2000, 61000, 62000, 121000}, 300000,
         {{0, 0}, {60000, 2}, {120000, 2}, {180000, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualTimerHost clock;
        Told told;
        ThrottledNote note(clock, 60000, [&](int leftOut) { told.emplace_back(clock.nowMs(), leftOut); });
        for (const std::int64_t at : c.happenings) {
            clock.advance(at - clock.nowMs());
            note.happened();
        }
        clock.advance(c.until - clock.nowMs());
        EXPECT_EQ(told, c.told);
        int stoodFor = 0;
        // A note with count 0 stands for its own happening, one with a count for just that many:
        // the burst gives 1 + 3 = 4.
        for (const auto& [at, leftOut] : told)
            stoodFor += leftOut + (leftOut == 0 ? 1 : 0);
        EXPECT_EQ(stoodFor, static_cast<int>(c.happenings.size())) << "every happening is told, once";
    }
}

}  // namespace
}  // namespace varnok::test
