// The monitor program as a user starts it from a terminal or at log-in, off
// screen: its options, and a whole unattended run over the demo camera.
#include "support/Command.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace varnok::test {
namespace {


TEST(VarnokProgram, AnInvalidValueExitsTwoWithOneLineNamingTheOption)
{
    TempFolder folder;  // made private, as Qt wants its runtime folder
    const std::string program = "env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + folder.path().string() + " " +
                                VARNOK_PROGRAM;
    struct Case {
        const char* arguments;
        const char* option;
    };
    for (const Case& c : {Case{"--mode film", "--mode"}, Case{"--save-folder /nonexistent/camera", "--save-folder"},
                          Case{"--reserve-mib lots", "--reserve-mib"}, Case{"--messenger ''", "--messenger"},
                          Case{"--on-event ' '", "--on-event"}, Case{"--autostart always", "--autostart"}}) {
        const ToolRun run = runProgram(program, c.arguments, folder.path());
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
    }
}

TEST(VarnokProgram, HelpVersionAndMistakesNeedNoDisplay)
{
    TempFolder folder;
    const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=" +
                                folder.path().string() + " " + VARNOK_PROGRAM;
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // what the output holds
        const char* err;  // what the errors hold
    };
    for (const Case& c : {
             Case{"--help", 0, "--save-folder <DIR>", ""},
             Case{"--version", 0, "varnok 0.1\n", ""},
             Case{"--frobnicate", 2, "", "varnok: Unknown option 'frobnicate'.\nUsage: varnok [options]"},
             Case{"/dev/video2", 2, "", "varnok: unexpected argument '/dev/video2'"},
         }) {
        const ToolRun run = runProgram(program, c.arguments, folder.path());
        EXPECT_EQ(run.status, c.status) << c.arguments << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << run.err;
        if (c.status == 2) {
            EXPECT_TRUE(run.err.ends_with("Usage: varnok [options]; varnok --help lists them\n")) << run.err;
        }
    }
}

TEST(VarnokProgram, AutostartWritesTheLogInEntryAndOffRemovesIt)
{
    TempFolder home;
    const std::string program = "env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + home.path().string() +
                                " XDG_CONFIG_HOME=" + home.path().string() + " " + VARNOK_PROGRAM;
    const fs::path entry = home.path() / "autostart/varnok.desktop";
    const ToolRun on = runProgram(program, "--autostart snapshot", home.path());
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "varnok: autostart entry written: " + entry.string() + "\n");
    std::ifstream in(entry);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\nExec=\"" + std::string(VARNOK_PROGRAM) + "\" --monitor --minimized --mode snapshot\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));

    const ToolRun off = runProgram(program, "--autostart off", home.path());
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_FALSE(fs::exists(entry));
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension)
            found.push_back(entry.path());
    return found;
}

TEST(VarnokProgram, UnattendedItRecordsTheDemoScenesVisitorAndLogsToDisk)
{
    TempFolder home;
    const fs::path saves = home.path() / "saves";
    fs::create_directory(saves);
    const pid_t child = fork();
    if (child == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        execl(VARNOK_PROGRAM, "varnok", "--monitor", "--mode", "snapshot", "--save-folder", saves.c_str(), "--camera",
              "demo", "--minimized", static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int second = 0; second < 40 && filesIn(saves, ".jpg").empty(); ++second)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(child, SIGTERM);  // as at log-out
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it ended as when its window is closed";
    std::ifstream settings(home.path() / "config/varnok/varnok.conf");
    const std::string remembered{std::istreambuf_iterator<char>(settings), {}};
    EXPECT_NE(remembered.find("saveFolder=" + saves.string()), std::string::npos) << remembered;

    const auto snapshots = filesIn(saves, ".jpg");
    ASSERT_FALSE(snapshots.empty()) << "no snapshot within 40 s";
    const auto logs = filesIn(home.path() / "state/varnok", ".log");
    ASSERT_EQ(logs.size(), 1u);
    std::ifstream in(logs[0]);
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    std::size_t at = 0;
    for (const std::string& line : std::vector<std::string>{"此為對應Tarvix 5.0專用版本", "啟動中...", "監控模式...", "抓圖模式...",
                                   "熱機完成..樣本取樣完畢", snapshots[0].stem().string() + " "}) {
        const auto found = log.find(" " + line, at);
        EXPECT_NE(found, std::string::npos) << "'" << line << "' in its place in\n" << log;
        at = found == std::string::npos ? at : found;
    }
}

}  // namespace
}  // namespace varnok::test
