// The monitor program left alone: what ends it and what must not, a second
// start, and a notification area that comes late. Real processes, on a
// virtual X server where a window system is needed.
#include "support/ChildProcess.h"
#include "support/ChildProcesses.h"
#include "support/Command.h"
#include "support/FfmpegServer.h"
#include "support/ProgramHome.h"
#include "support/VideoFixture.h"
#include "support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include <memory>

namespace varnok::test {
namespace {

// True only for an exit with status 0. No end within 60 seconds gives no status, and a death by
// signal fails WIFEXITED, which must be checked before WEXITSTATUS means anything.
bool endedNormally(ChildProcess& program)
{
    const std::optional<int> status = program.endedWithin(std::chrono::seconds(60));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(ProgramLifetime, ASecondStartBringsTheFirstForwardAndAKilledFirstLeavesNothingInTheWay)
{
    ProgramHome user;
    const auto first = user.start({"--camera", "demo", "--start", "--minimized"});
    // The first must be up before another start is tried, or there would be nobody to answer it.
    ASSERT_TRUE(user.logged("啟動中...")) << user.log();
    EXPECT_TRUE(user.answersAnotherStart());
    EXPECT_TRUE(user.logged("再次啟動：已顯示此視窗...")) << user.log();
    EXPECT_FALSE(first->ended()) << "the first goes on watching";

    // SIGKILL cannot be caught, so the program gets no chance to clean up after itself.
    first->signal(SIGKILL);
    // Wait for the real end: a first still alive could answer the next start instead of letting it
    // run.
    ASSERT_TRUE(first->endedWithin(std::chrono::seconds(60)));
    const auto next = user.start({"--camera", "demo", "--start", "--minimized"}, "next");
    // Both runs write to the same log, so the start of the second shows as the second occurrence
    // of the line.
    EXPECT_TRUE(user.logged("啟動中...", 2)) << "the lock and socket of a killed one are no obstacle\n" << user.log();
    next->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*next)) << next->errors();
}

TEST(ProgramLifetime, ASignalWhileTheStartUpNoticeIsOpenEndsTheProgramAndSaysWhy)
{
    // Each signal gets a home of its own, so the count of one below is not disturbed by the other
    // run's log.
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        ProgramHome user;
        const auto program = user.start({"--camera", "demo"});
        // An answer proves that the event loop is running, so the signal does not arrive before
        // the program is ready for it.
        ASSERT_TRUE(user.answersAnotherStart()) << name << ": the notice's own event loop answers";
        program->signal(signal);
        EXPECT_TRUE(endedNormally(*program)) << program->errors() << name;
        EXPECT_EQ(countOf(user.log(), std::string("結束程式 (收到訊號 ") + name + ")"), 1u)
            << name << "\n"
            << user.log();
    }
}

TEST(ProgramLifetime, ASignalDuringAClipLeavesItWholeAndTellsItsEnd)
{
    ProgramHome user;
    const fs::path saves = user.home.path() / "saves";
    const fs::path told = user.home.path() / "told.txt";
    const fs::path hook = user.home.path() / "hook.sh";
    fs::create_directory(saves);
    // Appends the arguments of each call as one line, so the file keeps the events in the order
    // they were told.
    writeScript(hook, "echo \"$@\" >> '" + told.string() + "'\n");
    const auto program = user.start({"--camera", "demo", "--mode", "clip", "--minimized", "--save-folder",
                                     saves.string(), "--on-event", hook.string()});
    // Waiting for clip-start puts the signal inside a clip. The limit is long because the clip has
    // to wait for movement in the demo picture.
    ASSERT_TRUE(eventually([&] { return fileText(told).find("clip-start") != std::string::npos; },
                           std::chrono::seconds(120)))
        << user.log();
    program->signal(SIGTERM);
    // Only after the program has ended is the clip complete and the folder's content final.
    ASSERT_TRUE(endedNormally(*program)) << program->errors();

    std::vector<fs::path> clips;
    for (const auto& entry : fs::directory_iterator(saves))
        clips.push_back(entry.path());
    ASSERT_EQ(clips.size(), 1u);
    // Polled, since the hook is a process of its own and may write its line after the program has
    // gone.
    EXPECT_TRUE(eventually([&] { return fileText(told).find("clip-end") != std::string::npos; }));
    // The search begins at clip-end, so the path on the clip-start line cannot satisfy it. The
    // space and newline require the path to be the last argument.
    EXPECT_NE(fileText(told).find(" " + clips[0].string() + "\n", fileText(told).find("clip-end")), std::string::npos)
        << fileText(told);
    EXPECT_EQ(decodeErrors(clips[0].string()), "");
    EXPECT_NE(probeVideo(clips[0].string(), "nb_read_frames").find("nb_read_frames="), std::string::npos);
}

// A notification area on the virtual desktop, started when the test says.
struct TrayHost {
    // Null until start is called, and docked dereferences it, so start has to come first.
    std::unique_ptr<ChildProcess> process;
    void start(const ProgramHome& user)
    {
        // The display is read at this moment, so user.display must be set before.
        process = std::make_unique<ChildProcess>(std::vector<std::string>{VARNOK_TRAY_HOST},
                                                 std::vector<std::string>{"DISPLAY=" + user.display},
                                                 user.home.path() / "tray");
    }
    // Polls the host's output for a docked icon; false when none is reported in the time
    // eventually allows.
    bool docked() const
    {
        return eventually([this] { return process->output().find("dock ") != std::string::npos; });
    }
};

TEST(ProgramLifetime, ATrayHostThatStartsLateGetsTheIcon)
{
    ProgramHome user;
    // Declared before the program and the tray host, so it is destroyed after them and the X
    // server outlives its clients.
    const VirtualDesktop desktop(user.home.path());
    ASSERT_FALSE(desktop.display().empty());
    user.display = desktop.display();
    const auto program = user.start({"--camera", "demo", "--monitor", "--minimized"});
    // The host starts only once the program has reported that there is no tray; otherwise it would
    // not be late.
    ASSERT_TRUE(user.logged("桌面沒有系統匣，程式不顯示圖示...")) << user.log() << program->errors();
    TrayHost tray;
    tray.start(user);
    EXPECT_TRUE(tray.docked()) << program->errors();
    EXPECT_TRUE(user.logged("系統匣已出現，程式圖示已放入...")) << user.log();
    program->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*program)) << program->errors();
}

// Log-in as it happens: the monitor starts before its network camera is up
// and before the panel holding the notification area.
TEST(ProgramLifetime, AtLogInItWaitsForALateCameraAndALateTrayWithoutABox)
{
    ProgramHome user;
    const VirtualDesktop desktop(user.home.path());
    ASSERT_FALSE(desktop.display().empty());
    user.display = desktop.display();
    // The address is needed for the command line, but the server is started only further down,
    // after the program has failed to connect.
    FfmpegServer camera;
    const auto program = user.start({"--camera", camera.url(), "--monitor", "--minimized"});
    ASSERT_TRUE(user.logged("攝影機尚未就緒，稍後自動重試...")) << user.log();
    TrayHost tray;
    tray.start(user);
    EXPECT_TRUE(tray.docked());
    ASSERT_TRUE(camera.start());
    EXPECT_TRUE(user.logged("監控模式...")) << user.log();
    // Prints the windows visible under either title, so empty output means no box. The dots in the
    // pattern match the literal dots of the title.
    const std::string boxes = commandOutput("DISPLAY=" + user.display +
                                            " xdotool search --onlyvisible --name '^(注意|Varnok....Tarvix5版)$'");
    EXPECT_EQ(boxes, "") << "no box waits for anyone";
    // The retries do not repeat the line: the failure is logged once however long the camera
    // takes.
    EXPECT_EQ(countOf(user.log(), "攝影機連接失敗..."), 1u) << user.log();
    program->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*program)) << program->errors();
}

// Return pressed on the desktop closes whichever box has the focus.
bool pressReturnOnBox(const std::string& display, const std::string& title)
{
    // First waits for a visible window with the title, then sends the key and waits until no such
    // window is left. False means that the box did not appear or did not close.
    const std::string xdotool = "DISPLAY=" + display + " xdotool ";
    const std::string search = "search --onlyvisible --name '^" + title + "$'";
    if (!eventually([&] { return !commandOutput(xdotool + search + " 2>/dev/null").empty(); }))
        return false;
    // One xdotool chain: the window found is focused, and --sync waits until it has the focus, so
    // that Return does not go elsewhere.
    commandOutput(xdotool + search + " windowfocus --sync key Return 2>&1");
    return eventually([&] { return commandOutput(xdotool + search + " 2>/dev/null").empty(); });
}

// A save folder deleted under a monitor that snapshots: each failed snapshot
// is a box, on a desktop where the window is hidden in the notification area
// (or minimised, where there is none). Whoever presses Return closes it.
TEST(ProgramLifetime, ABoxClosedWhileTheWindowIsHiddenEndsNothing)
{
    for (const bool withTray : {true, false}) {
        ProgramHome user;
        const VirtualDesktop desktop(user.home.path());
        ASSERT_FALSE(desktop.display().empty());
        user.display = desktop.display();
        TrayHost tray;
        if (withTray)
            tray.start(user);
        const fs::path saves = user.home.path() / "saves";
        fs::create_directory(saves);
        const auto program =
            user.start({"--camera", "demo", "--mode", "snapshot", "--minimized", "--save-folder", saves.string()});
        ASSERT_TRUE(user.logged("抓圖模式...")) << user.log();
        if (withTray) {
            // Once the icon is docked the window can be hidden in the tray, so the box appears in
            // the situation meant here.
            ASSERT_TRUE(tray.docked());
        }
        // Removed only after the mode is logged, so the program starts with a valid folder and
        // fails later, at a snapshot.
        fs::remove_all(saves);
        ASSERT_TRUE(pressReturnOnBox(user.display, "Varnok....Tarvix5版")) << withTray << "\n" << user.log();
        EXPECT_TRUE(user.answersAnotherStart()) << withTray << ": still running after its box closed";
        EXPECT_FALSE(program->ended()) << withTray;
        program->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*program)) << program->errors() << withTray;
        // One line, from the SIGTERM; a second would mean that closing the box had begun an end of
        // its own.
        EXPECT_EQ(countOf(user.log(), "結束程式"), 1u) << user.log();
    }
}

}  // namespace
}  // namespace varnok::test
