/*
 * Turns a row of yes-or-no changes into measurements, passes them through one filter and checks
 * from which one on it acts. Each measurement is first judged for a change, and that verdict goes
 * to `acts`, which answers yes only once the required number of changes has come in a row. The
 * filter carries the run from call to call, so quiet measurements must be passed in as well: they
 * end a run.
 */
#include "detect/ChangeFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnok::test {
namespace {

// Measurements judged by their measures alone (no light guard): a change
// where `changes` says so, against thresholds 12 and 24.
std::vector<bool> actedOn(const std::vector<bool>& changes, int required)
{
    ChangeFilter filter;
    filter.requireChanges(required);
    std::vector<bool> acted;
    for (const bool change : changes) {
        Measurement m;
        // A change gets measures well above the thresholds and a quiet one all zeros, so the
        // verdict follows `change` and only the counting of runs is under test.
        m.measures = change ? ChangeMeasures{30, 10, 40, 340} : ChangeMeasures{};
        const ChangeFilter::Verdict v = filter.judge(m, {}, 0, {}, 12, 24, false);
        acted.push_back(filter.acts(v.change));
    }
    return acted;
}

bool anyActed(const std::vector<bool>& acted)
{
    return std::find(acted.begin(), acted.end(), true) != acted.end();
}

TEST(ChangeFilter, AFlickerShorterThanTheMinimumMakesNoEvent)
{
    // Each run has quiet measurements on both sides, so its length is exactly `flicker`: two
    // changes act when one or two are required, but not three.
    for (int flicker = 1; flicker <= 3; ++flicker) {
        std::vector<bool> changes(4, false);
        changes.insert(changes.end(), static_cast<std::size_t>(flicker), true);
        changes.insert(changes.end(), 4, false);
        for (int required = 1; required <= 3; ++required)
            EXPECT_EQ(anyActed(actedOn(changes, required)), flicker >= required)
                << flicker << " changes in a row, " << required << " required";
    }
}

TEST(ChangeFilter, ActsFromTheNthChangeOfARunOn)
{
    const std::vector<bool> changes{false, true, true, true, true, false, true, true};
    EXPECT_EQ(actedOn(changes, 1), changes);
    // The third change of the first run, at index 3, is the first acted on, and the fourth
    // follows. The quiet one at index 5 ends the run, and the two changes after it are too few.
    EXPECT_EQ(actedOn(changes, 3), (std::vector<bool>{false, false, false, true, true, false, false, false}));
}

TEST(ChangeFilter, QuietRunsAreNotJoinedAcrossAQuietMeasurement)
{
    // Two changes, a quiet one, two changes: never three in a row.
    EXPECT_FALSE(anyActed(actedOn({true, true, false, true, true}, 3)));
}

}  // namespace
}  // namespace varnok::test
