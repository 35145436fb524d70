// Calls handed to the window's thread from others: run there in the order
// posted, and never once their owner is gone.
#include "controls/ScopedPoster.h"
#include "controls/VirtualTimerHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

namespace varnok::test {
namespace {

TEST(ScopedPoster, CallsFromAnotherThreadRunInTheirOrderWhenTheLoopComesRound)
{
    VirtualTimerHost clock;
    ScopedPoster scope(clock);
    std::vector<int> ran;  // touched by the calls alone, on this thread
    std::thread([door = scope.share(), &ran] {
        for (int call = 0; call < 1000; ++call)
            door->post([&ran, call] { ran.push_back(call); });
    }).join();
    EXPECT_TRUE(ran.empty()) << "nothing runs on the posting thread";
    clock.advance(0);
    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(ran, expected);
}

TEST(ScopedPoster, CallsWaitingWhenItGoesOrPostedAfterAreDropped)
{
    VirtualTimerHost clock;
    int ran = 0;
    std::shared_ptr<CallPoster> door;
    {
        ScopedPoster scope(clock);
        door = scope.share();
        door->post([&ran] { ++ran; });
    }
    door->post([&ran] { ++ran; });
    EXPECT_EQ(clock.runPosted(), 1) << "the one posted in time reached the loop";
    EXPECT_EQ(ran, 0);
}

// A thread that keeps posting while the owner goes: no call runs after.
TEST(ScopedPoster, AnOwnerGoingWhileAThreadPostsIsNeverCalledAfter)
{
    VirtualTimerHost clock;
    auto scope = std::make_unique<ScopedPoster>(clock);
    // Touched by the calls alone, on this thread.
    int ran = 0;
    bool ownerGone = false;
    int ranAfterGone = 0;
    std::atomic<bool> stop{false};
    std::thread poster([door = scope->share(), &ran, &ownerGone, &ranAfterGone, &stop] {
        while (!stop)
            door->post([&] {
                ++ran;
                ranAfterGone += ownerGone;
            });
    });
    while (ran < 100)
        clock.runPosted();
    scope.reset();
    ownerGone = true;
    for (int round = 0; round < 100; ++round)
        clock.runPosted();
    stop = true;
    poster.join();
    clock.runPosted();
    EXPECT_GE(ran, 100);
    EXPECT_EQ(ranAfterGone, 0);
}

}  // namespace
}  // namespace varnok::test
