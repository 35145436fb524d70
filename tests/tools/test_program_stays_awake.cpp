// The monitor program keeps the computer awake while it watches, over a
// message bus of the test's own, and lets the screen saver come on.
#include "support/PrivateBus.h"
#include "support/ProgramHome.h"
#include "support/SleepServices.h"
#include "support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include "support/ScreenSaver.h"  // last: Xlib's macros

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace varnok::test {
namespace {

TEST(ProgramStaysAwake, AKilledMonitorLetsGoOfItsSleepInhibitor)
{
    ProgramHome user;
    const PrivateBus bus(user.home.path());
    ASSERT_FALSE(bus.address().empty());
    SleepServices logind("logind", bus.address(), user.home.path());
    ASSERT_TRUE(logind.ready()) << logind.report();
    user.environment = {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
    const auto program = user.start({"--camera", "demo", "--monitor", "--minimized"});

    ASSERT_TRUE(eventually([&] { return logind.saw("inhibit sleep Varnok 監控中 block 1"); },
                           std::chrono::seconds(90)))
        << logind.report() << user.log();
    EXPECT_FALSE(logind.saw("closed 1")) << "held while it watches";
    program->signal(SIGKILL);
    EXPECT_TRUE(eventually([&] { return logind.saw("closed 1"); })) << logind.report();
    EXPECT_EQ(countOf(user.log(), "無法阻止系統休眠"), 0u) << user.log();
}

// A message bus that takes the connection and never says a word.
class SilentBus {
public:
    explicit SilentBus(const fs::path& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 16);
        address_ = "unix:path=" + path.string();
    }
    ~SilentBus() { close(fd_); }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    const std::string& address() const { return address_; }

private:
    int fd_;
    std::string address_;
};

TEST(ProgramStaysAwake, BusesThatDoNotAnswerHoldNeitherTheWindowNorTheEnd)
{
    ProgramHome user;
    const SilentBus bus(user.home.path() / "silent.bus");
    user.environment = {"DBUS_SYSTEM_BUS_ADDRESS=" + bus.address(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
    const auto program = user.start({"--camera", "demo", "--monitor", "--minimized"});
    EXPECT_TRUE(user.logged("監控模式...")) << user.log();
    EXPECT_TRUE(user.answersAnotherStart()) << "the window answers";
    program->signal(SIGTERM);
    const std::optional<int> status = program->endedWithin(std::chrono::seconds(60));
    ASSERT_TRUE(status) << "a connection to the bus still waiting does not keep the program";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

std::size_t filesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

constexpr int kSaverSeconds = 5;

// The demo camera's visitor snapshotted on a virtual desktop whose screen
// saver comes on after a few seconds without input.
struct SnapshotsOnADesktop {
    ProgramHome user;
    VirtualDesktop desktop{user.home.path()};
    ScreenSaver saver{desktop.display()};
    fs::path saves = user.home.path() / "saves";
    std::unique_ptr<ChildProcess> program;

    // True once the monitor measures, with the saver's timeout started afresh.
    bool measuring(const std::string& screenOption)
    {
        if (desktop.display().empty() || !saver.display())
            return false;
        user.display = desktop.display();
        saver.comeOnAfter(kSaverSeconds);
        fs::create_directory(saves);
        program = user.start({"--camera", "demo", "--mode", "snapshot", "--minimized", "--save-folder", saves.string(),
                              screenOption});
        if (!user.logged("熱機完成..樣本取樣完畢"))
            return false;
        saver.reset();
        return true;
    }
    ~SnapshotsOnADesktop()
    {
        if (program)
            program->signal(SIGTERM);
    }
};

TEST(ProgramStaysAwake, TheScreenSaverComesOnWhileSnapshotsKeepComing)
{
    SnapshotsOnADesktop run;
    ASSERT_TRUE(run.measuring("--no-keep-screen-on")) << run.user.log();
    ASSERT_TRUE(eventually([&] { return run.saver.on(); }, std::chrono::seconds(90))) << run.user.log();
    const std::size_t before = filesIn(run.saves);
    EXPECT_TRUE(eventually([&] { return filesIn(run.saves) > before; }, std::chrono::seconds(90)))
        << "snapshots come while the saver is on\n" << run.user.log();
    EXPECT_TRUE(run.saver.on());
}

// That the saver stays off can only be seen over a span of time: three of
// its timeouts, looked at all along.
TEST(ProgramStaysAwake, WithTheScreenKeptOnTheSaverStaysOff)
{
    SnapshotsOnADesktop run;
    ASSERT_TRUE(run.measuring("--keep-screen-on")) << run.user.log();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3 * kSaverSeconds);
    bool off = true;
    eventually([&] {
        off = off && !run.saver.on();
        return std::chrono::steady_clock::now() > end;
    });
    EXPECT_TRUE(off) << run.user.log();
}

}  // namespace
}  // namespace varnok::test
