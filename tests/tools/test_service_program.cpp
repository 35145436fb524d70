// varnokd as systemd runs it: a real process without a display, its service
// manager a socket of the test's own.
#include "alert/MqttTopics.h"
#include "support/ChildProcess.h"
#include "support/ChildProcesses.h"
#include "support/Command.h"
#include "support/DecodedJpeg.h"
#include "support/FfmpegServer.h"
#include "support/MqttBroker.h"
#include "support/MqttWatcher.h"
#include "support/NotifySocket.h"
#include "support/ProgramHome.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>


namespace varnok::test {
namespace {

// A service's home: the program is varnokd, told of a service manager.
struct ServiceHome : ProgramHome {
    // The base class is complete before this member is made, so the home's folder is there for the
    // socket's path.
    NotifySocket manager{home.path() / "notify"};

    // Sets what start() will use and starts nothing itself, so a test can still change the program
    // or the environment before a start, as the one with window and service does.
    ServiceHome()
    {
        program = VARNOKD_PROGRAM;
        // A watchdog of 400 ms: signs of life every 200 ms.
        environment = {manager.variable(), "WATCHDOG_USEC=400000", "WATCHDOG_PID"};
    }
};

bool endedNormally(ChildProcess& program)
{
    // Covers a process that hangs, one that dies of the signal and one that exits with an error:
    // all three give false. The tests that expect status 1 look at the status themselves.
    const std::optional<int> status = program.endedWithin(std::chrono::seconds(60));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::vector<fs::path> filesIn(const fs::path& folder, const std::string& extension)
{
    // A folder not there yet gives an empty list, so this can be polled before the first file is
    // written. The order is whatever the file system gives: front() is some file, not the oldest.
    // The extension is compared with its dot.
    std::vector<fs::path> found;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == extension)
                found.push_back(entry.path());
    return found;
}

Decoded decodedJpegFile(const fs::path& file)
{
    // The callers look for a width above 0, which tells a picture that decodes from a file that
    // merely has the right name.
    const std::string bytes = fileText(file);
    return decodeJpeg({bytes.begin(), bytes.end()});
}

// The libraries the process has mapped, whatever ldd says of the file.
std::string mappedLibraries(pid_t pid)
{
    // Has to be read before the process is ended, since the mappings go with it.
    return fileText("/proc/" + std::to_string(pid) + "/maps");
}

TEST(ServiceProgram, WatchesWithoutADisplayWritesSnapshotsAndTellsItsManager)
{
    ServiceHome user;
    const fs::path saves = user.home.path() / "saves";
    fs::create_directory(saves);
    const auto service = user.start({"--camera", "demo", "--mode", "snapshot", "--save-folder", saves.string()}, "varnokd");

    ASSERT_TRUE(user.manager.told("READY=1")) << service->errors();
    EXPECT_TRUE(user.manager.toldStartingWith("STATUS="));
    // Three signs, so that they are seen to repeat and not just to accompany the start.
    ASSERT_TRUE(user.manager.told("WATCHDOG=1", 3)) << service->errors();
    ASSERT_TRUE(eventually([&] { return filesIn(saves, ".jpg").size() >= 2; }, std::chrono::seconds(120)))
        << user.log();
    const Decoded snapshot = decodedJpegFile(filesIn(saves, ".jpg").front());
    EXPECT_GT(snapshot.width, 0);
    EXPECT_TRUE(user.manager.told("STATUS=監控中")) << "the state in the window's words";

    const std::string linked = commandOutput(std::string("ldd ") + VARNOKD_PROGRAM);
    // Shows that ldd gave a real answer; empty text would pass the two searches below.
    ASSERT_NE(linked.find("libQt6Core"), std::string::npos) << linked;
    // ldd tells what the file asks for when it is loaded, the mappings also what was opened while
    // running, such as a plugin. The window libraries must be in neither.
    for (const std::string& libraries : {linked, mappedLibraries(service->pid())}) {
        EXPECT_EQ(libraries.find("libQt6Gui"), std::string::npos);
        EXPECT_EQ(libraries.find("libQt6Widgets"), std::string::npos);
    }

    service->signal(SIGTERM);
    ASSERT_TRUE(endedNormally(*service)) << service->errors();
    // Taken after the end, so that the line about the signal is in it.
    const std::string errors = service->errors();
    // The number in angle brackets is the syslog level that systemd reads from the start of an
    // error output line: 6 is information, 4 a warning, 3 an error.
    EXPECT_NE(errors.find("<6>熱機完成..樣本取樣完畢\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("<6>結束程式 (收到訊號 SIGTERM)\n"), std::string::npos) << errors;
    EXPECT_NE(user.log().find("熱機完成..樣本取樣完畢"), std::string::npos) << "the activity log as well";
}

TEST(ServiceProgram, AStoppedProcessSendsNoSignOfLifeAndGoesOnOnceContinued)
{
    ServiceHome user;
    const auto service = user.start({"--camera", "demo"}, "varnokd");
    ASSERT_TRUE(user.manager.told("WATCHDOG=1", 2)) << service->errors();

    // SIGSTOP can be neither caught nor ignored, so the whole process stands still, whatever its
    // threads are doing.
    service->signal(SIGSTOP);
    // What was on its way before the stop arrives; after that a stopped
    // process cannot send, however long the test waits.
    std::size_t before = 0;
    ASSERT_TRUE(eventually([&] {
        const std::size_t now = user.manager.count("WATCHDOG=1");
        // True once two looks running find the same count. With 2 signs in, the first look
        // compares 0 with 2 and stores 2; the next compares 2 with 2 and ends the wait.
        return std::exchange(before, now) == now;
    }));
    // At one sign every 200 ms, a process still running would send about five in this second.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(user.manager.count("WATCHDOG=1"), before);

    service->signal(SIGCONT);
    EXPECT_TRUE(user.manager.told("WATCHDOG=1", before + 3));
    service->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*service)) << service->errors();
}

TEST(ServiceProgram, ACameraNotThereOrLostIsWaitedForWithoutStoppingTheSignsOfLife)
{
    ServiceHome user;
    FfmpegServer camera;
    ASSERT_TRUE(camera.start());
    const auto service = user.start({"--camera", camera.url()}, "varnokd");
    ASSERT_TRUE(user.manager.told("READY=1")) << service->errors();
    // The camera is taken away only after the warm-up, so that this is the loss of a camera being
    // watched and not a failed start.
    ASSERT_TRUE(user.logged("熱機完成..樣本取樣完畢")) << user.log();

    camera.kill();
    ASSERT_TRUE(user.logged("攝影機訊號中斷...")) << user.log();
    EXPECT_TRUE(user.manager.told("STATUS=攝影機訊號中斷"));
    // Counted after the loss was logged, so the five signs awaited next belong to the time without
    // a camera.
    const std::size_t signs = user.manager.count("WATCHDOG=1");
    EXPECT_TRUE(user.manager.told("WATCHDOG=1", signs + 5)) << "a lost camera is waited for, not restarted";
    EXPECT_NE(service->errors().find("<4>攝影機訊號中斷...\n"), std::string::npos) << service->errors();
    service->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*service)) << service->errors();

    // A camera not there at all: ready once its first retry is due.
    ServiceHome later;
    // A path in the test's own home that nothing creates: the camera is missing whatever devices
    // the machine has.
    const auto waiting = later.start({"--camera", (later.home.path() / "video9").string()}, "varnokd");
    ASSERT_TRUE(later.manager.told("READY=1")) << waiting->errors();
    EXPECT_TRUE(later.manager.told("STATUS=等待攝影機"));
    EXPECT_TRUE(later.manager.told("WATCHDOG=1", 5));
    waiting->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*waiting)) << waiting->errors();
}

TEST(ServiceProgram, SighupAppliesAChangedSettingAndADamagedFileKeepsTheOneInForce)
{
    ServiceHome user;
    const fs::path settings = user.home.path() / "config/varnok/varnok.conf";
    fs::create_directories(settings.parent_path());
    saveText(settings, "[window]\nsensitivity=5\n");
    const auto service = user.start({"--camera", "demo"}, "varnokd");
    ASSERT_TRUE(user.manager.told("READY=1")) << service->errors();

    // The file is complete before the signal is sent, so the service cannot read it half written.
    saveText(settings, "[window]\nsensitivity=9\n");
    service->signal(SIGHUP);
    ASSERT_TRUE(user.logged("重新讀取設定：變更 門檻")) << user.log();
    // What systemd expects of a service that reloads by signal: RELOADING=1 with the monotonic
    // time, then READY=1 again. The first READY=1 came from the start, hence the count of 2 below.
    EXPECT_TRUE(user.manager.told("RELOADING=1"));
    EXPECT_TRUE(user.manager.toldStartingWith("MONOTONIC_USEC="));
    EXPECT_TRUE(user.manager.told("READY=1", 2)) << "ready again once reloaded";

    // The length is given because the text begins with a zero byte, where a plain C string would
    // end and leave nothing of it.
    const std::string damaged = std::string("\x00\x01\xff\xfe", 4) + " junk";
    saveText(settings, damaged);
    service->signal(SIGHUP);
    ASSERT_TRUE(user.logged("重新讀取設定失敗，沿用目前的設定")) << user.log();
    EXPECT_EQ(countOf(user.log(), "重新讀取設定失敗"), 1u);
    EXPECT_FALSE(service->ended()) << "a damaged file ends nothing";
    service->signal(SIGTERM);
    ASSERT_TRUE(endedNormally(*service)) << service->errors();
    // Compared after the process has ended, so that a write on the way out would show too.
    EXPECT_EQ(fileText(settings), damaged) << "the service never writes, nor moves, the administrator's file";
}

TEST(ServiceProgram, SigtermDuringACompressedRecordingLeavesItWhole)
{
    ServiceHome user;
    const fs::path saves = user.home.path() / "saves";
    fs::create_directory(saves);
    const auto service = user.start({"--camera", "demo", "--mode", "compressed", "--save-folder", saves.string()},
                                    "varnokd");
    // The file appears while its recording is still being written, so the signal below comes in
    // the middle of it.
    ASSERT_TRUE(eventually([&] { return !filesIn(saves, ".avi").empty(); }, std::chrono::seconds(120))) << user.log();
    service->signal(SIGTERM);
    ASSERT_TRUE(endedNormally(*service)) << service->errors();
    // At least one file is there, as the wait above saw it, so the loop cannot pass by having
    // nothing to check.
    for (const fs::path& recording : filesIn(saves, ".avi")) {
        EXPECT_EQ(decodeErrors(recording.string()), "") << recording;
        EXPECT_NE(probeVideo(recording.string(), "nb_read_frames").find("nb_read_frames="), std::string::npos);
    }
}

TEST(ServiceProgram, ADashboardTurnsMonitoringOffAndOnAndAsksForASnapshot)
{
    ServiceHome user;
    MqttBroker broker{user.home.path() / "broker"};
    ASSERT_TRUE(broker.start());
    const fs::path saves = user.home.path() / "saves";
    const fs::path password = user.home.path() / "mqtt-password";
    fs::create_directory(saves);
    saveText(password, MqttBroker::kPassword + std::string("\n"));
    fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
    // Must be the name given with --mqtt-name below, or the dashboard would wait on topics the
    // service does not use.
    const MqttTopics topics{"door"};
    MqttWatcher dashboard(broker.port(), "#", "dashboard");
    const auto service = user.start({"--camera", "demo", "--save-folder", saves.string(), "--mqtt",
                                     "mqtt://varnok@127.0.0.1:" + std::to_string(broker.port()), "--mqtt-name", "door",
                                     "--mqtt-password-file", password.string()},
                                    "varnokd");
    ASSERT_TRUE(eventually([&] { return dashboard.hears(topics.state(), "monitoring"); }, std::chrono::seconds(90)))
        << user.log();

    dashboard.give(topics.setMonitoring(), "off");
    ASSERT_TRUE(eventually([&] { return dashboard.hears(topics.state(), "capturing"); })) << user.log();
    dashboard.give(topics.setMonitoring(), "on");
    ASSERT_TRUE(eventually([&] { return dashboard.heardOn(topics.state()).back().payload == "monitoring"; }))
        << user.log();
    // Looked at before the snapshot is asked for, so that the single file awaited next can only be
    // the one requested.
    EXPECT_TRUE(filesIn(saves, ".jpg").empty()) << "without a mode it records nothing by itself";
    dashboard.give(topics.setSnapshot(), "");
    ASSERT_TRUE(eventually([&] { return filesIn(saves, ".jpg").size() == 1; })) << user.log();
    EXPECT_GT(decodedJpegFile(filesIn(saves, ".jpg").front()).width, 0);

    service->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*service)) << service->errors();
}

TEST(ServiceProgram, TheWindowAndTheServiceNeverWatchOneCameraTogether)
{
    {
        ServiceHome user;
        const auto service = user.start({"--camera", "demo"}, "varnokd");
        ASSERT_TRUE(user.manager.told("READY=1")) << service->errors();
        // The window in the same home, off screen.
        user.program = VARNOK_PROGRAM;
        // The window must not inherit the socket and watchdog variables meant for the service.
        user.environment.clear();
        const auto second = user.start({"--camera", "demo"}, "window");
        ASSERT_TRUE(eventually([&] {
            return second->errors().find("varnok: 此攝影機已由 varnokd 服務監看，程式結束\n") != std::string::npos;
        })) << second->errors();
        // Its box waits for the operator; a log-out closes it as well.
        second->signal(SIGTERM);
        const std::optional<int> status = second->endedWithin(std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status)) << second->errors();
        // Status 1 is wanted here, which is why endedNormally() is not used for the program that
        // gives way.
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_TRUE(user.logged("監控視窗啟動：此攝影機已由 varnokd 監看，視窗未開啟...")) << user.log();
        EXPECT_FALSE(service->ended());
        service->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*service)) << service->errors();
    }
    {
        // The other way round: the window is first. A plain ProgramHome has no service manager, so
        // varnokd must also give up properly without one.
        ProgramHome user;
        const auto window = user.start({"--camera", "demo", "--start", "--minimized"});
        ASSERT_TRUE(user.logged("啟動中...")) << user.log();
        // This start also writes one "再次啟動" line to the log. The count of 1 further down is that
        // line, so the service must have added none.
        ASSERT_TRUE(user.answersAnotherStart()) << "the window listens";
        user.program = VARNOKD_PROGRAM;
        const auto service = user.start({"--camera", "demo"}, "varnokd");
        const std::optional<int> status = service->endedWithin(std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status)) << service->errors();
        EXPECT_EQ(WEXITSTATUS(*status), 1);
        EXPECT_NE(service->errors().find("<3>varnokd: 此攝影機已由 Varnok 監控視窗監看，程式結束\n"), std::string::npos)
            << service->errors();
        EXPECT_EQ(countOf(user.log(), "再次啟動：已顯示此視窗..."), 1u) << "the service brought no window forward";
        window->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*window)) << window->errors();
    }
}

}  // namespace
}  // namespace varnok::test
