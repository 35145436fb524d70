/*
 * Drives timers on a virtual clock and checks at which times, and in which order, their handlers
 * run. Time moves only when a test calls advance, which fires what comes due on the way, or when a
 * handler calls busy, which lets time pass without firing anything. Handlers may stop timers,
 * their own included, or advance the clock again from inside. In each test the clock and the
 * records are declared before the timers that refer to them, so they outlive them.
 */
#include "controls/TTimer.h"
#include "controls/VirtualTimerHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnok::test {
namespace {

// Times (virtual ms) at which a timer fired.
struct Fired {
    explicit Fired(VirtualTimerHost& clock) : clock(clock) {}
    VirtualTimerHost& clock;
    std::vector<std::int64_t> at;
    // The handler keeps a pointer to this object, so a Fired must not move or go while its timer
    // can still fire.
    std::function<void()> record() { return [this] { at.push_back(clock.nowMs()); }; }
};

TEST(Timers, EnablingAnEnabledTimerKeepsItsPeriod)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    TTimer timer{clock, 1000, true, fired.record()};
    clock.advance(700);
    // Setting the values already in force must not restart the period: begun at 0 it ends at 1000,
    // while a restart at 700 would end at 1700, after the test stops at 1100.
    timer.setEnabled(true);
    timer.setInterval(1000);
    clock.advance(400);
    EXPECT_EQ(fired.at, (std::vector<std::int64_t>{1000}));
}

TEST(Timers, EnablingADisabledTimerStartsAFullPeriod)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    TTimer timer{clock, 1000, false, fired.record()};
    clock.advance(300);
    // The period counts from here, 300 + 1000 = 1300; the next elapse at 2300 lies beyond the 1800
    // reached below.
    timer.setEnabled(true);
    clock.advance(1500);
    EXPECT_EQ(fired.at, (std::vector<std::int64_t>{1300}));
    timer.setEnabled(false);
    clock.advance(5000);
    EXPECT_EQ(fired.at.size(), 1u);
}

TEST(Timers, ANewIntervalRestartsThePeriod)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    TTimer timer{clock, 1000, true, fired.record()};
    clock.advance(900);
    // The 900 ms already waited are lost: the new period runs from now to 1400, then to 1900.
    timer.setInterval(500);
    clock.advance(1100);
    EXPECT_EQ(fired.at, (std::vector<std::int64_t>{1400, 1900}));
}

TEST(Timers, ANewIntervalOfADisabledTimerStartsNothing)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    TTimer timer{clock, 1000, false, fired.record()};
    timer.setInterval(100);
    clock.advance(1000);
    EXPECT_TRUE(fired.at.empty());
}

TEST(Timers, SeveralMissedPeriodsFireOnce)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    // Created first, this timer wins the tie at 1000 and holds the thread for 3500 ms. The other
    // timer's elapses due from 1000 to 4500 then shrink to one at 4500.
    TTimer busyTimer{clock, 1000, true, [&] {
                         busyTimer.setEnabled(false);
                         clock.busy(3500);
                     }};
    TTimer timer{clock, 250, true, fired.record()};
    clock.advance(1000);  // the busy handler holds the thread until 4500
    EXPECT_EQ(fired.at, (std::vector<std::int64_t>{250, 500, 750, 4500}));
    clock.advance(250);
    EXPECT_EQ(fired.at.back(), 4750) << "a full period follows the late elapse";
}

TEST(Timers, ZeroIntervalNeverFires)
{
    VirtualTimerHost clock;
    Fired fired{clock};
    TTimer timer{clock, 0, true, fired.record()};
    clock.advance(10000);
    EXPECT_TRUE(fired.at.empty());
}

TEST(Timers, ATimerWithoutAHandlerElapsesHarmlessly)
{
    VirtualTimerHost clock;
    TTimer unbound{clock, 100, true, {}};
    EXPECT_NO_THROW(clock.advance(300));
}

TEST(Timers, DueTimersFireInOrderOneAtATime)
{
    VirtualTimerHost clock;
    std::string order;
    TTimer slow{clock, 300, true, [&] { order += 'S'; }};
    TTimer fast{clock, 200, true, [&] { order += 'F'; }};
    TTimer tie{clock, 300, true, [&] { order += 'T'; }};
    // F is due at 200, 400 and 600, S and T at 300 and 600, which gives F, ST, F, SFT.
    clock.advance(600);
    EXPECT_EQ(order, "FSTFSFT") << "ties fire in order of creation";
}

TEST(Timers, AHandlerCanStopAnotherDueTimer)
{
    VirtualTimerHost clock;
    int secondRuns = 0;
    TTimer second{clock, 100, true, [&] { ++secondRuns; }};
    // Starting at 50, the handler stays busy until 150, so `second`, due at 100, is already late
    // when it is disabled. Being due is not enough to fire.
    TTimer first{clock, 50, true, [&] { clock.busy(100); second.setEnabled(false); }};
    clock.advance(60);
    EXPECT_EQ(secondRuns, 0);
}

TEST(Timers, ANestedLoopKeepsTimersFiring)
{
    VirtualTimerHost clock;
    int ticks = 0;
    TTimer ticker{clock, 250, true, [&] { ++ticks; }};
    // The ticker, created first, has ticked four times by 1000; the nested advance to 2000 adds
    // four. The opener disables itself first so that it cannot come due again in there. The outer
    // advance, its goal of 1000 passed, leaves the clock at 2000.
    TTimer opener{clock, 1000, true, [&] {
                      opener.setEnabled(false);
                      clock.advance(1000);  // a modal box open for 1 s
                  }};
    clock.advance(1000);
    EXPECT_EQ(ticks, 8);
    EXPECT_EQ(clock.nowMs(), 2000);
}

}  // namespace
}  // namespace varnok::test
