// Calls posted from other threads to the window thread's event loop.
#include "host/QtCallPoster.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace varnok::test {
namespace {

// The event loop runs until `condition` holds; false when it does not
// within a limit that only ends a hang.
bool loopUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

TEST(QtCallPoster, CallsFromAnotherThreadRunOnTheLoopsThreadInTheirOrder)
{
    QtCallPoster poster;
    std::vector<int> ran;  // touched by the calls alone
    std::vector<std::thread::id> ranOn;
    std::thread([&poster, &ran, &ranOn] {
        for (int call = 0; call < 3; ++call)
            poster.post([&ran, &ranOn, call] {
                ran.push_back(call);
                ranOn.push_back(std::this_thread::get_id());
            });
    }).join();
    EXPECT_TRUE(ran.empty()) << "nothing runs on the posting thread";
    ASSERT_TRUE(loopUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

TEST(QtCallPoster, CallsStillWaitingWhenThePosterGoesAreDropped)
{
    QtCallPoster staying;
    bool stayingRan = false;
    int goneRan = 0;
    {
        QtCallPoster going;
        std::thread([&] {
            going.post([&goneRan] { ++goneRan; });
            staying.post([&stayingRan] { stayingRan = true; });
        }).join();
    }
    ASSERT_TRUE(loopUntil([&] { return stayingRan; })) << "the loop delivered what was posted";
    EXPECT_EQ(goneRan, 0);
}

}  // namespace
}  // namespace varnok::test
