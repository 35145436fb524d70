// The monitor program over a save folder whose disk stalls: the window goes
// on while a recording ends on it, and a quit ends the program all the same,
// leaving the file to the repair. Real processes, a FUSE disk of the
// test's own.
#include "support/ChildProcess.h"
#include "support/ChildProcesses.h"
#include "support/Command.h"
#include "support/ProgramHome.h"
#include "support/StallingDisk.h"
#include "support/VideoFixture.h"
#include "support/VirtualDesktop.h"

#include <gtest/gtest.h>

#include "support/DesktopClose.h"  // last: Xlib's macros

#include <sstream>

namespace varnok::test {
namespace {

// The program promises to end within 3 s of a quit; a loaded machine may
// take longer to start its end and to reap it, so the test allows far more.
// A program held by the disk would not end at all.
constexpr auto kEndsWithin = std::chrono::seconds(3) + std::chrono::seconds(15);

constexpr const char* kReferenceSampled = "熱機完成..樣本取樣完畢";

// A quiet grey room in which something bright stands from the 10th to the
// 13th second, once: one recording and no other, however long the test takes.
fs::path roomWithOneChange(const fs::path& folder)
{
    constexpr int kFps = 5;
    return makeVideo(folder, "room", 80, 60, kFps, 120 * kFps, [](int x, int, int n, int) -> std::uint8_t {
        const bool bright = n >= 10 * kFps && n < 13 * kFps && x < 40;
        return bright ? 250 : 100;
    });
}

fs::path onlyRecordingIn(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".avi")
            found.push_back(entry.path());
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found[0];
}

// Asks the monitor's window to close as its title bar's button would.
void closeWindow(const ProgramHome& user, const ChildProcess& program)
{
    std::istringstream windows(commandOutput("DISPLAY=" + user.display + " xdotool search --onlyvisible --pid " +
                                             std::to_string(program.pid()) + " 2>/dev/null"));
    int closed = 0;
    for (unsigned long window = 0; windows >> window; ++closed)
        EXPECT_TRUE(closeAsTheDesktopDoes(user.display, window));
    EXPECT_EQ(closed, 1) << "the monitor's window, shown";
}

struct Quit {
    const char* name;
    bool onDesktop;
    void (*ask)(const ProgramHome& user, ChildProcess& program);
};

TEST(StalledDisk, TheWindowGoesOnWhileARecordingEndsAndAQuitEndsTheProgramLeavingTheFileForTheRepair)
{
    const Quit quits[] = {
        {"SIGTERM", false, [](const ProgramHome&, ChildProcess& program) { program.signal(SIGTERM); }},
        {"the window's close", true,
         [](const ProgramHome& user, ChildProcess& program) { closeWindow(user, program); }},
    };
    for (const Quit& quit : quits) {
        StallingDisk disk;
        SKIP_WITHOUT_STALLING_DISK(disk);
        ProgramHome user;
        std::optional<VirtualDesktop> desktop;
        if (quit.onDesktop) {
            desktop.emplace(user.home.path());
            ASSERT_FALSE(desktop->display().empty());
            user.display = desktop->display();
        }
        // Recordings of 1 s and 2 more: over before the warm-up that follows
        // their start, so that the next reference is the one after the end.
        fs::create_directories(user.home.path() / "config/varnok");
        saveText(user.home.path() / "config/varnok/varnok.conf", "[window]\nrecordingSeconds=1\n");
        const fs::path told = user.home.path() / "told.txt";
        const fs::path hook = user.home.path() / "hook.sh";
        writeScript(hook, "echo \"$@\" >> '" + told.string() + "'\n");
        const std::string room = roomWithOneChange(user.home.path()).string();
        std::vector<std::string> arguments{"--camera",      room,
                                           "--mode",        "compressed",
                                           "--save-folder", disk.path().string(),
                                           "--on-event",    hook.string()};
        if (!quit.onDesktop)
            arguments.push_back("--minimized");
        const auto program = user.start(arguments);
        ASSERT_TRUE(eventually([&] { return fileText(told).find("recording-start") != std::string::npos; },
                               std::chrono::seconds(120)))
            << quit.name << "\n"
            << user.log() << program->errors();
        // A frame or two reach the disk first, for the repair to keep.
        const fs::path recording = onlyRecordingIn(disk.path());
        const auto headerSize = fs::file_size(recording);
        ASSERT_TRUE(eventually([&] { return fs::file_size(recording) > headerSize; })) << quit.name;
        disk.stall();

        // The recording's end came and the warm-up after it went on.
        EXPECT_TRUE(user.logged(kReferenceSampled, 2)) << quit.name << "\n" << user.log();
        EXPECT_TRUE(user.answersAnotherStart(room)) << quit.name << ": the window answers";
        EXPECT_TRUE(user.logged("再次啟動：已顯示此視窗...")) << quit.name << "\n" << user.log();
        EXPECT_EQ(fileText(told).find("recording-end"), std::string::npos)
            << quit.name << ": the file cannot be finished while the disk stalls";

        quit.ask(user, *program);
        const std::optional<int> status = program->endedWithin(kEndsWithin);
        ASSERT_TRUE(status) << quit.name << ": still running\n" << user.log();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << quit.name << " " << *status;
        EXPECT_EQ(countOf(user.log(), "錄影檔未能在結束前寫完，留待下次啟動時修復..."), 1u)
            << quit.name << "\n"
            << user.log();

        // Unfinished, and whole up to what reached the disk: the repair
        // makes it play.
        disk.resume();
        const ToolRun repair = runProgram(VARNOK_REPAIR, "'" + recording.string() + "'", user.home.path());
        EXPECT_EQ(repair.status, 0) << quit.name << repair.err;
        EXPECT_NE(repair.out.find(": repaired, "), std::string::npos) << quit.name << repair.out;
        EXPECT_EQ(decodeErrors(recording.string()), "") << quit.name;
    }
}

}  // namespace
}  // namespace varnok::test
