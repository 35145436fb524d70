// Events held while a long piece of work runs, let through afterwards.
#include "controls/EventGate.h"
#include "controls/VirtualTimerHost.h"

#include <gtest/gtest.h>

#include <string>

namespace varnok::test {
namespace {

// The clock stands before the timers that are built on it, so it is made first and destroyed last.
// Both timers are enabled and have no handler, and the tests here never advance the clock, so
// `ran` changes only through held events.
struct GateRun {
    VirtualTimerHost clock;
    TTimer first{clock, 100, true, nullptr};
    TTimer second{clock, 100, true, nullptr};
    EventGate gate;
    std::string ran;

    EventGate::Event event(char name)
    {
        // The name is copied but `this` is kept as a pointer, so the GateRun must stay in place
        // until its events have run.
        return [this, name] { ran += name; };
    }
    void open()
    {
        gate.open([](const EventGate::Event& event) { event(); });
    }
};

TEST(EventGate, AnOpenGateHoldsNothing)
{
    GateRun g;
    EXPECT_FALSE(g.gate.hold(g.event('a')));
    EXPECT_FALSE(g.gate.hold(g.event('b'), &g.first));
    g.open();
    EXPECT_EQ(g.ran, "");
}

TEST(EventGate, ElapsesOfATimerPassOnceAndOtherEventsAllInTheirOrder)
{
    GateRun g;
    g.gate.close();
    EXPECT_TRUE(g.gate.hold(g.event('c')));
    EXPECT_TRUE(g.gate.hold(g.event('1'), &g.first));
    EXPECT_TRUE(g.gate.hold(g.event('2'), &g.second));
    // This elapse is held too but takes no place of its own, since timer `first` already waits:
    // five held events come out as the four of "c12c".
    EXPECT_TRUE(g.gate.hold(g.event('1'), &g.first));
    EXPECT_TRUE(g.gate.hold(g.event('c')));
    EXPECT_EQ(g.ran, "");
    g.open();
    EXPECT_EQ(g.ran, "c12c");
    g.open();
    EXPECT_EQ(g.ran, "c12c") << "each passes once";
}

TEST(EventGate, ATimerDisabledBeforeItsTurnIsDropped)
{
    GateRun g;
    g.gate.close();
    // `second` is still enabled when its elapse is held below and is disabled only by this event,
    // so the gate has to look at the timer at its turn, not when holding.
    g.gate.hold(
        [&] {
            g.ran += '1';
            g.second.setEnabled(false);
        },
        &g.first);
    g.gate.hold(g.event('2'), &g.second);
    g.gate.hold(g.event('c'));
    g.open();
    EXPECT_EQ(g.ran, "1c");
}

TEST(EventGate, AnEventThatClosesTheGateAgainKeepsTheRestForLater)
{
    GateRun g;
    g.gate.close();
    g.gate.hold([&] {
        g.ran += 'a';
        g.gate.close();
    });
    g.gate.hold(g.event('1'), &g.first);
    g.gate.hold(g.event('b'));
    g.open();
    EXPECT_EQ(g.ran, "a");
    EXPECT_TRUE(g.gate.closed());
    // The elapse of `first` kept from the interrupted opening still waits ahead of 'b', so this
    // one adds nothing and the rest runs as "1b".
    EXPECT_TRUE(g.gate.hold(g.event('1'), &g.first));
    g.open();
    EXPECT_EQ(g.ran, "a1b") << "the timer kept once";
}

}  // namespace
}  // namespace varnok::test
