// The sleep inhibitor taken over a message bus of the test's own, from
// stand-ins for logind and the desktop portal.
#include "host/DBusSleepGuard.h"
#include "support/PrivateBus.h"
#include "support/SleepServices.h"
#include "support/VideoFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace varnok::test {
namespace {

// Runs the event loop until the condition holds; false after a minute.
bool spinUntil(const std::function<bool()>& condition)
{
    // A round of event processing comes before each check, because D-Bus replies and timers for
    // objects of this thread are delivered only by its event loop; a plain sleep would wait for
    // something that could not arrive.
    return eventually([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// Pipes this process has open: logind's inhibitors are pipes.
int openPipes()
{
    int pipes = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        // A descriptor may be closed between being listed and being read. With an error code the
        // read then gives an empty path, which is not counted, instead of throwing.
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string().starts_with("pipe:"))
            ++pipes;
    }
    return pipes;
}

// A guard whose system and session bus are both a private bus, where the
// test puts the services it wants.
struct GuardOnPrivateBus {
    // The order of the members matters: the bus is started in the folder and the connection needs
    // the bus's address, and they are destroyed the other way round.
    TempFolder folder;
    PrivateBus bus{folder.path()};
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("sleep-guard-test"));
    std::vector<std::string> failures;

    // Frees the connection's name. Qt hands back an existing connection when asked for the same
    // name again, so the next pass of a loop would otherwise get the one to the bus that is gone.
    ~GuardOnPrivateBus() { QDBusConnection::disconnectFromBus(QStringLiteral("sleep-guard-test")); }
    SleepGuard::Failed recordFailure()
    {
        // The callback keeps a pointer to the fixture, so the guard given it must go first; the
        // tests declare the guard after the fixture for that.
        return [this](const std::string& reason) { failures.push_back(reason); };
    }
};

// A service and the lines it reports for its inhibitor number n.
struct Service {
    std::string role;
    std::string takenPrefix;
    std::string letGoPrefix;
    // For the portal, taken(1) is "portal-inhibit 4 監控中 1" and letGo(1) is "portal-close 1".
    std::string taken(int n) const { return takenPrefix + std::to_string(n); }
    std::string letGo(int n) const { return letGoPrefix + std::to_string(n); }
};
const Service kServices[] = {
    {"logind", "inhibit sleep Varnok 監控中 block ", "closed "},
    {"portal", "portal-inhibit 4 監控中 ", "portal-close "},
};

TEST(DBusSleepGuard, HoldsTheInhibitorUntilReleasedAndAHoldMeanwhileAsksNothing)
{
    for (const Service& service : kServices) {
        GuardOnPrivateBus fx;
        ASSERT_TRUE(fx.connection.isConnected()) << service.role;
        SleepServices services(service.role, fx.bus.address(), fx.folder.path());
        ASSERT_TRUE(services.ready()) << services.report();
        DBusSleepGuard guard(fx.connection, fx.connection);
        // Counted once the bus and the service are up, so that a later difference comes from the
        // guard's inhibitor.
        const int pipesBefore = openPipes();

        guard.hold(fx.recordFailure());
        ASSERT_TRUE(spinUntil([&] { return services.saw(service.taken(1)); })) << services.report();
        // Only logind's answer carries a descriptor. The service may report the request before its
        // answer has reached the guard, so the count is waited for.
        if (service.role == "logind") {
            EXPECT_TRUE(spinUntil([&] { return openPipes() == pipesBefore + 1; })) << "the guard keeps the descriptor";
        }
        guard.hold(fx.recordFailure());
        EXPECT_FALSE(services.saw(service.letGo(1))) << service.role;
        guard.release();
        EXPECT_TRUE(spinUntil([&] { return services.saw(service.letGo(1)); })) << services.report();
        EXPECT_EQ(openPipes(), pipesBefore) << service.role;

        guard.hold(fx.recordFailure());
        // Swaps the last character, so "closed" lines aside, "... block 1" becomes "... block 2";
        // this works because the number has one digit.
        const std::string second = std::string(service.taken(1)).replace(std::string(service.taken(1)).size() - 1, 1, "2");
        EXPECT_TRUE(spinUntil([&] { return services.saw(second); }))
            << "the hold while held asked for nothing\n" << services.report();
        EXPECT_EQ(fx.failures, std::vector<std::string>{}) << service.role;
    }
}

TEST(DBusSleepGuard, AReplyForAHoldReleasedMeanwhileIsLetGoOnArrival)
{
    for (const Service& service : kServices) {
        GuardOnPrivateBus fx;
        SleepServices services(service.role, fx.bus.address(), fx.folder.path(), SleepServices::Replies::OnCue);
        ASSERT_TRUE(services.ready()) << services.report();
        DBusSleepGuard guard(fx.connection, fx.connection);
        guard.hold(fx.recordFailure());
        ASSERT_TRUE(spinUntil([&] { return services.saw(service.taken(1)); })) << services.report();
        // The request has been seen but its reply is held back until cue(), so this release falls
        // between the two. The inhibitor that then arrives has no hold left to serve.
        guard.release();
        services.cue();
        EXPECT_TRUE(spinUntil([&] { return services.saw(service.letGo(1)); })) << services.report();
        EXPECT_EQ(fx.failures, std::vector<std::string>{}) << service.role;
    }
}

TEST(DBusSleepGuard, AServiceThatNeverAnswersIsGivenUpAfterTheTimeoutAndToldOnce)
{
    GuardOnPrivateBus fx;
    SleepServices hung("logind", fx.bus.address(), fx.folder.path(), SleepServices::Replies::OnCue);
    ASSERT_TRUE(hung.ready()) << hung.report();
    DBusSleepGuard guard(fx.connection, fx.connection, std::chrono::milliseconds(500));

    for (std::size_t hold = 1; hold <= 2; ++hold) {
        guard.hold(fx.recordFailure());
        // No events have been processed since hold(), so a guard that blocked until its timeout
        // would already have added its failure here. The count is 0 in the first pass and 1 in the
        // second.
        EXPECT_EQ(fx.failures.size(), hold - 1) << "nothing is waited for on the window's thread";
        ASSERT_TRUE(spinUntil([&] { return fx.failures.size() >= hold; }));
        // Ends the failed hold, so that the next one asks afresh; the service then reports request
        // number 2.
        guard.release();
    }
    ASSERT_TRUE(hung.saw("inhibit sleep Varnok 監控中 block 2")) << hung.report();
    EXPECT_EQ(fx.failures.size(), 2u) << "one failure a hold";
    // One reason names both services: logind stayed silent for the 500 ms, and nothing on this bus
    // plays the portal.
    EXPECT_NE(fx.failures[0].find("logind: "), std::string::npos) << fx.failures[0];
    EXPECT_NE(fx.failures[0].find("; portal: "), std::string::npos) << fx.failures[0];
}

}  // namespace
}  // namespace varnok::test
