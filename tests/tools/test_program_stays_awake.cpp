// The monitor program keeps the computer awake while it watches, over a
// message bus of the test's own, and lets the screen saver come on.
#include "support/PrivateBus.h"
#include "support/ProgramHome.h"
#include "support/SleepServices.h"
#include "support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include "support/ScreenSaver.h"  // last: Xlib's macros

#include <signal.h>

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

std::size_t filesIn(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ProgramStaysAwake, TheScreenSaverComesOnWhileSnapshotsKeepComing)
{
    ProgramHome user;
    const VirtualDesktop desktop(user.home.path());
    ASSERT_FALSE(desktop.display().empty());
    user.display = desktop.display();
    ScreenSaver saver(desktop.display());
    ASSERT_NE(saver.display(), nullptr);
    saver.comeOnAfter(5);
    const fs::path saves = user.home.path() / "saves";
    fs::create_directory(saves);
    const auto program =
        user.start({"--camera", "demo", "--mode", "snapshot", "--minimized", "--save-folder", saves.string()});
    ASSERT_TRUE(user.logged("熱機完成..樣本取樣完畢")) << user.log() << program->errors();
    saver.reset();  // the timeout starts afresh while the monitor measures and responds

    ASSERT_TRUE(eventually([&] { return saver.on(); }, std::chrono::seconds(90))) << user.log();
    const std::size_t before = filesIn(saves);
    EXPECT_TRUE(eventually([&] { return filesIn(saves) > before; }, std::chrono::seconds(90)))
        << "snapshots come while the saver is on\n" << user.log();
    EXPECT_TRUE(saver.on());
    program->signal(SIGTERM);
    EXPECT_TRUE(program->endedWithin(std::chrono::seconds(60)));
}

}  // namespace
}  // namespace varnok::test
