// The computer stays awake while the monitor watches; the screen blanks and
// locks as the user set it, unless the screen is to be kept on.
#include "support/Command.h"
#include "support/MonitoringFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace varnok::test {
namespace {

TEST(StayingAwake, MonitoringHoldsTheComputerAwakeUntilItEnds)
{
    // One way for monitoring to end or be interrupted, and whether the hold must outlast it.
    struct Row {
        const char* name;
        std::function<void(Monitoring&)> then;
        bool heldAfter;
    };
    const Row rows[] = {
        {"its tick taken off", [](Monitoring& run) { run.tickMonitoring(false); }, false},
        {"capture stopped", [](Monitoring& run) { run.pressStartStop(); }, false},
        {"the program ending", [](Monitoring& run) { run.form->endRecordingsForQuit(); }, false},
        {"the camera lost, to be waited for",
         [](Monitoring& run) {
             run.camera->lost = true;
             // Three seconds are enough for the loss to be noticed. The monitor then waits for the
             // camera, and the computer must not fall asleep during that wait.
             run.clock.advance(3000);
         },
         true},
    };
    for (const Row& row : rows) {
        Monitoring run;
        EXPECT_FALSE(run.sleepGuard.held) << row.name << ": capture alone lets the computer sleep";
        run.tickMonitoring(true);
        EXPECT_TRUE(run.sleepGuard.held) << row.name;
        row.then(run);
        EXPECT_EQ(run.sleepGuard.held, row.heldAfter) << row.name;
        // The hold is taken once for the whole run; neither further measurements nor the loss of
        // the camera takes another.
        EXPECT_EQ(run.sleepGuard.holds, 1) << row.name;
    }
}

TEST(StayingAwake, AHoldThatFailsIsLoggedOnceForEachTickOfMonitoring)
{
    Monitoring run;
    const std::string line = "無法阻止系統休眠，監控中電腦仍可能進入休眠 (logind 沒有回應)";
    for (std::size_t tick = 1; tick <= 2; ++tick) {
        run.tickMonitoring(true);
        // The callback for a failed hold is handed over when monitoring is ticked, so it has to be
        // there before the test can call it.
        ASSERT_TRUE(run.sleepGuard.failHold) << tick;
        run.sleepGuard.failHold("logind 沒有回應");
        // The expected count follows the round: one line after the first tick, two after the
        // second. A line logged once for the whole program would fail in round two.
        EXPECT_EQ(countOf(run.form->Memo1.text(), line + "\r\n\n"), tick) << run.form->Memo1.text();
        run.tickMonitoring(false);
    }
}

TEST(StayingAwake, TheResponseResetsTheScreenSaverOnlyWhenTheScreenIsKeptOn)
{
    for (const bool keepOn : {false, true}) {
        Monitoring run;
        run.form->keepScreenOn(keepOn);
        run.tickMonitoring(true);
        ASSERT_NE(run.whenLogged(kSampled, 7000), -1) << keepOn;
        run.clock.advance(2000);
        // Without this check, zero pulses could also mean that the response never ran at all.
        EXPECT_EQ(run.form->Label29.caption(), "待命") << keepOn << ": the response ran";
        EXPECT_EQ(run.activity.pulses > 0, keepOn) << run.activity.pulses;
    }
}

}  // namespace
}  // namespace varnok::test
