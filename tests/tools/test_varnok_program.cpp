// The monitor program as a user starts it from a terminal or at log-in, off
// screen or on a virtual X server: its options, its window's class, and a
// whole unattended run over the demo camera.
#include "support/Command.h"
#include "support/Immutable.h"
#include "support/SmallDisk.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace varnok::test {
namespace {


TEST(VarnokProgram, AnInvalidValueExitsTwoWithOneLineNamingTheOption)
{
    TempFolder folder;  // made private, as Qt wants its runtime folder
    const std::string program = "env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + folder.path().string() + " " +
                                VARNOK_PROGRAM;
    const fs::path file = folder.path() / "notes.txt";
    std::ofstream(file) << "x";
    const fs::path openPassword = folder.path() / "open-password";
    std::ofstream(openPassword) << "s3cret\n";
    fs::permissions(openPassword, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const fs::path emptyPassword = folder.path() / "empty-password";
    std::ofstream(emptyPassword) << "";
    fs::permissions(emptyPassword, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path locked = folder.path() / "locked";
    fs::create_directory(locked);
    const Immutable immutable(locked);
    struct Case {
        std::string arguments;
        const char* says;  // the option, and what it wants where that is worth checking
    };
    std::vector<Case> cases{{"--mode film", "--mode"},
                            {"--save-folder /nonexistent/camera", "--save-folder"},
                            {"--save-folder " + file.string(), "--save-folder wants a folder it can write in"},
                            {"--save-folder " + (file / "sub").string(), "--save-folder"},
                            {"--reserve-mib lots", "--reserve-mib"},
                            {"--keep-days 1.5", "--keep-days wants a whole number of days"},
                            {"--keep-days -3", "--keep-days"},
                            {"--keep-days 100001", "--keep-days"},
                            {"--keep-gib half", "--keep-gib wants a number of GiB"},
                            {"--keep-gib -0.5", "--keep-gib"},
                            {"--keep-gib nan", "--keep-gib"},
                            {"--keep-gib inf", "--keep-gib"},
                            {"--pre-roll 11", "--pre-roll wants a whole number of seconds from 0 to 10"},
                            {"--pre-roll -1", "--pre-roll"},
                            {"--pre-roll 2.5", "--pre-roll"},
                            {"--min-changes 0", "--min-changes wants a whole number of changes from 1 to 30"},
                            {"--min-changes 31", "--min-changes"},
                            {"--min-changes two", "--min-changes"},
                            {"--min-changes", "--min-changes wants a whole number of changes from 1 to 30, and none"},
                            {"--pre-roll", "--pre-roll wants a whole number of seconds from 0 to 10, and none was given"},
                            {"--pre-roll --monitor", "--pre-roll wants a whole number of seconds from 0 to 10, and none"},
                            {"--pre-roll --mode=clip", "--pre-roll wants a whole number of seconds from 0 to 10, and none"},
                            {"--save-folder", "--save-folder wants a folder it can write in, and none was given"},
                            {"--messenger ''", "--messenger"},
                            {"--on-event ' '", "--on-event"},
                            {"--mqtt http://broker", "--mqtt wants mqtt://[user@]host[:port] or mqtts://"},
                            {"--mqtt ''", "--mqtt"},
                            {"--mqtt mqtt://guard:s3cret@broker", "--mqtt"},
                            {"--mqtt-name front/door", "--mqtt-name"},
                            {"--mqtt-name ''", "--mqtt-name"},
                            {"--mqtt-password-file /nonexistent/password", "--mqtt-password-file"},
                            {"--mqtt-password-file " + openPassword.string(), "--mqtt-password-file"},
                            {"--mqtt-password-file " + emptyPassword.string(), "--mqtt-password-file"},
                            {"--alert-cooldown 86401", "--alert-cooldown wants a whole number of seconds from 0 to 86400"},
                            {"--alert-cooldown -1", "--alert-cooldown"},
                            {"--alert-cooldown soon", "--alert-cooldown"},
                            {"--autostart always", "--autostart wants snapshot, clip, compressed, monitor or off"}};
    if (immutable.held())
        cases.push_back({"--save-folder " + locked.string(), "--save-folder"});
    for (const Case& c : cases) {
        const ToolRun run = runProgram(program, c.arguments, folder.path());
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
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
             Case{"--help-all", 0, "--save-folder <DIR>", ""},
             Case{"--help", 0, "--keep-days <N>", ""},
             Case{"--help", 0, "--keep-gib <G>", ""},
             Case{"--help", 0, "--pre-roll <S>", ""},
             Case{"--help", 0, "--no-keep-screen-on", ""},
             Case{"--help", 0, "--light-guard", ""},
             Case{"--help", 0, "--no-light-guard", ""},
             Case{"--help", 0, "--min-changes <N>", ""},
             Case{"--help", 0, "--mqtt <URL>", ""},
             Case{"--help", 0, "--no-mqtt", ""},
             Case{"--help", 0, "--mqtt-name <NAME>", ""},
             Case{"--help", 0, "--mqtt-password-file <FILE>", ""},
             Case{"--help", 0, "--alert-cooldown <S>", ""},
             Case{"--version", 0, "varnok 0.1\n", ""},
             Case{"--frobnicate", 2, "", "varnok: Unknown option 'frobnicate'."},
             Case{"/dev/video2", 2, "", "varnok: unexpected argument '/dev/video2'"},
         }) {
        const ToolRun run = runProgram(program, c.arguments, folder.path());
        EXPECT_EQ(run.status, c.status) << c.arguments << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.arguments << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << run.err;
        if (c.status == 2) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(run.err.ends_with(" (varnok --help lists the options)\n")) << run.err;
        }
    }
}

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The program as started in `folder`, with its configuration there too.
std::string startedIn(const fs::path& folder)
{
    return "cd " + folder.string() + " && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=" + folder.string() +
           " XDG_CONFIG_HOME=" + folder.string() + " " + VARNOK_PROGRAM;
}

TEST(VarnokProgram, AutostartRunsWhatWasAskedAndRemembersIt)
{
    TempFolder home;
    fs::create_directory(home.path() / "m1 home");
    const fs::path entry = home.path() / "autostart/varnok.desktop";
    const fs::path folder = home.path() / "m1 home";
    const fs::path hook = home.path() / "hook.sh";
    const ToolRun on = runProgram(startedIn(home.path()),
                                  "--camera 'rtsp://guard:s3cret@cam/stream1' --save-folder './m1 home' "
                                  "--on-event ./hook.sh --autostart snapshot",
                                  home.path());
    EXPECT_EQ(on.status, 0) << on.err;
    EXPECT_EQ(on.out, "varnok: autostart entry written: " + entry.string() +
                          ": varnok --camera \"rtsp://***@cam/stream1\" --save-folder \"" + folder.string() +
                          "\" --on-event \"" + hook.string() + "\" --monitor --minimized --mode snapshot\n")
        << "quoted as the entry quotes them, so that the folder reads as one argument";
    const std::string text = contentsOf(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_NE(text.find("\nExec=\"" + std::string(VARNOK_PROGRAM) +
                        "\" --camera \"rtsp://guard:s3cret@cam/stream1\" --save-folder \"" + folder.string() +
                        "\" --on-event \"" + hook.string() + "\" --monitor --minimized --mode snapshot\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const fs::path conf = home.path() / "varnok/varnok.conf";
    const std::string remembered = contentsOf(conf);
    for (const std::string& line : {std::string("source=rtsp://guard:s3cret@cam/stream1"), "saveFolder=" + folder.string(),
                                    "onEvent=" + hook.string()})
        EXPECT_NE(remembered.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << remembered;
    EXPECT_EQ(fs::status(conf).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    const ToolRun off = runProgram(startedIn(home.path()), "--autostart off", home.path());
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_FALSE(fs::exists(entry));
}

TEST(VarnokProgram, AReserveLargerThanTheDiskOfTheSaveFolderIsRefused)
{
    SmallDisk disk(4 << 20);
    SKIP_WITHOUT_SMALL_DISK(disk);
    TempFolder home;
    const std::string small = disk.path().string();
    // A plain start that took the reserve would open its window: the time
    // limit ends it.
    const std::string program = "cd " + home.path().string() + " && timeout 60 env QT_QPA_PLATFORM=offscreen " +
                                "XDG_RUNTIME_DIR=" + home.path().string() + " XDG_CONFIG_HOME=" +
                                home.path().string() + " " + VARNOK_PROGRAM;
    const fs::path entry = home.path() / "autostart/varnok.desktop";
    const std::string refusal = "varnok: --reserve-mib wants a number of MiB (the disk holding " + small +
                                " holds only 4 MiB), not '5'\n";
    struct Case {
        std::string arguments;
        int status;
    };
    for (const Case& c : {
             Case{"--save-folder " + small + " --reserve-mib 5", 2},
             Case{"--save-folder " + small + " --reserve-mib 5 --autostart monitor", 2},
             Case{"--save-folder " + small + " --reserve-mib 4 --autostart monitor", 0},  // remembers the folder
             Case{"--reserve-mib 5 --autostart monitor", 2},  // the remembered folder's disk
             Case{"--reserve-mib 5", 2},
             Case{"--fresh --reserve-mib 5 --autostart monitor", 0},  // the home folder's disk
         }) {
        const bool entryBefore = fs::exists(entry);
        const ToolRun run = runProgram(program, c.arguments, home.path());
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        if (c.status == 2) {
            EXPECT_EQ(run.err, refusal) << c.arguments;
            EXPECT_EQ(fs::exists(entry), entryBefore) << c.arguments << ": no entry written";
        }
    }
}

TEST(VarnokProgram, TheDetectionOptionsGoIntoTheEntryAndAreRemembered)
{
    TempFolder home;
    const ToolRun run =
        runProgram(startedIn(home.path()), "--no-light-guard --light-guard --min-changes 4 --autostart monitor",
                   home.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(contentsOf(home.path() / "autostart/varnok.desktop")
                  .find(" --light-guard --min-changes 4 --monitor --minimized\n"),
              std::string::npos)
        << "the last of the pair counts";
    const std::string remembered = contentsOf(home.path() / "varnok/varnok.conf");
    for (const char* line : {"[detection]\n", "\nlightGuard=true\n", "\nminChanges=4\n"})
        EXPECT_NE(remembered.find(line), std::string::npos) << line << " in\n" << remembered;
}

TEST(VarnokProgram, TheMqttOptionsGoIntoTheEntryAndAreRememberedButNeverThePassword)
{
    TempFolder home;
    const fs::path password = home.path() / "mqtt-password";
    std::ofstream(password) << "s3cret\n";
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    const ToolRun run = runProgram(startedIn(home.path()),
                                   "--mqtt mqtt://guard@broker.lan:1884 --mqtt-name front-door "
                                   "--mqtt-password-file ./mqtt-password --alert-cooldown 300 --autostart monitor",
                                   home.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string entry = contentsOf(home.path() / "autostart/varnok.desktop");
    EXPECT_NE(entry.find(" --mqtt \"mqtt://guard@broker.lan:1884\" --mqtt-name front-door --mqtt-password-file \"" +
                         password.string() + "\" --alert-cooldown 300 --monitor --minimized\n"),
              std::string::npos)
        << entry;
    const std::string remembered = contentsOf(home.path() / "varnok/varnok.conf");
    for (const std::string& line : {std::string("[mqtt]\n"), std::string("\nurl=mqtt://guard@broker.lan:1884\n"),
                                    std::string("\nname=front-door\n"), "\npasswordFile=" + password.string() + "\n",
                                    std::string("[alerts]\ncooldownSeconds=300\n")})
        EXPECT_NE(remembered.find(line), std::string::npos) << line << " in\n" << remembered;
    for (const std::string& text : {entry, remembered, run.out, run.err})
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;

    const ToolRun off = runProgram(startedIn(home.path()), "--no-mqtt --autostart monitor", home.path());
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_NE(contentsOf(home.path() / "autostart/varnok.desktop").find(" --no-mqtt --monitor --minimized\n"),
              std::string::npos);
    EXPECT_NE(contentsOf(home.path() / "varnok/varnok.conf").find("\nurl=\n"), std::string::npos)
        << "off is remembered too";
}

TEST(VarnokProgram, PathsAreMadeAbsoluteButNotNamesOnThePathNorAddresses)
{
    TempFolder home;
    struct Case {
        std::string arguments;
        std::string exec;  // how the entry carries them
    };
    const std::string here = home.path().string();
    for (const Case& c : {
             Case{"--camera ./clip.mp4", "--camera \"" + here + "/clip.mp4\""},
             Case{"--camera ../" + home.path().filename().string() + "/camera.fifo",
                  "--camera \"" + here + "/camera.fifo\""},
             Case{"--camera demo", "--camera demo"},
             Case{"--camera http://cam/video.mjpg", "--camera \"http://cam/video.mjpg\""},
             Case{"--messenger ./bin/send", "--messenger \"" + here + "/bin/send\""},
             Case{"--messenger notify", "--messenger notify"},
         }) {
        const ToolRun run = runProgram(startedIn(home.path()), c.arguments + " --autostart monitor", home.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(contentsOf(home.path() / "autostart/varnok.desktop").find(c.exec + " --monitor --minimized\n"),
                  std::string::npos)
            << c.arguments;
    }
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

// A virtual X server of its own, on a display number it picks itself.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        // The number comes once the server takes clients.
        FILE* in = fdopen(ends[0], "r");
        char line[32] = {};
        if (std::fgets(line, sizeof line, in))
            name_ = ":" + std::string(line, std::strcspn(line, "\n"));
        std::fclose(in);
    }
    ~VirtualDisplay()
    {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The WM_CLASS of every window on the display: instance and class.
std::set<std::pair<std::string, std::string>> windowClasses(const std::string& display)
{
    const std::string tree = commandOutput("xwininfo -display " + display + " -root -tree 2>/dev/null");
    const std::regex hint(R"re(\("([^"]*)" "([^"]*)"\))re");
    std::set<std::pair<std::string, std::string>> classes;
    for (auto at = std::sregex_iterator(tree.begin(), tree.end(), hint); at != std::sregex_iterator(); ++at)
        classes.emplace((*at)[1], (*at)[2]);
    return classes;
}

TEST(VarnokProgram, ItsWindowClassIsTheDesktopEntrysName)
{
    const std::string desktopId = fs::path(VARNOK_DESKTOP_FILE).stem().string();
    std::ifstream entry(VARNOK_DESKTOP_FILE);
    const std::string entryText{std::istreambuf_iterator<char>(entry), {}};
    EXPECT_NE(entryText.find("\nStartupWMClass=" + desktopId + "\n"), std::string::npos) << entryText;

    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    TempFolder home;
    const pid_t child = fork();
    if (child == 0) {
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        execl(VARNOK_PROGRAM, "varnok", "--fresh", "--start", "--camera", "demo", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::set<std::pair<std::string, std::string>> classes;
    for (int tenth = 0; tenth < 300 && classes.empty(); ++tenth) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        classes = windowClasses(display.name());
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    const std::set<std::pair<std::string, std::string>> expected{{"varnok", desktopId}};
    EXPECT_EQ(classes, expected);
}

}  // namespace
}  // namespace varnok::test
