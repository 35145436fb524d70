// The monitor program on a real broker: what a dashboard sees of it, its
// last will when it is killed, and its password, from the file given,
// remembered as a path, read at each start and kept out of sight.
#include "alert/MqttTopics.h"
#include "support/MqttBroker.h"
#include "support/MqttWatcher.h"
#include "support/ProgramHome.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>


namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// Runs the monitor as a child process beside a real broker and judges it from outside: by the
// messages a watching client hears, the broker's log, the activity log, the settings file and the
// process's own output. The fixture makes the home, the password file and the broker; a test then
// starts the program, waits for a message or a log line, and ends it with a signal. The waits come
// first because the processes run at their own pace. The last test gives its own arguments, since
// its later starts must go without the MQTT options.
struct MqttProgram {
    ProgramHome user;
    // Declared after user, whose path it needs: members are initialised in order of declaration
    // and destroyed in reverse, so the broker goes before its folder does.
    MqttBroker broker{user.home.path() / "broker"};
    fs::path saves = user.home.path() / "saves";
    fs::path passwordFile = user.home.path() / "mqtt-password";
    MqttTopics topics{"desk"};

    // The argument goes into the file and not to the broker, so another value gives a monitor that
    // cannot log in.
    explicit MqttProgram(const std::string& password = MqttBroker::kPassword)
    {
        fs::create_directory(saves);
        std::ofstream(passwordFile) << password << "\n";
        fs::permissions(passwordFile, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_TRUE(broker.start());
    }
    std::string url() const { return "mqtt://varnok@127.0.0.1:" + std::to_string(broker.port()); }
    std::unique_ptr<ChildProcess> start() const
    {
        return user.start({"--camera", "demo", "--mode", "snapshot", "--minimized", "--save-folder", saves.string(),
                           "--mqtt", url(), "--mqtt-name", "desk", "--mqtt-password-file", passwordFile.string()});
    }
    std::string settingsText() const { return fileText(user.home.path() / "config/varnok/varnok.conf"); }
};

TEST(ProgramMqtt, ADashboardSeesStateEventsAndSnapshotsAndTheLastWillWhenKilled)
{
    MqttProgram run;
    // Watching starts before the program does, so its first messages are heard; # takes in the
    // discovery topic as well as the program's own.
    MqttWatcher dashboard(run.broker.port(), "#", "dashboard");
    const auto program = run.start();
    ASSERT_TRUE(eventually([&] { return dashboard.hears(run.topics.state(), "monitoring"); }, 90s)) << run.user.log();
    EXPECT_TRUE(dashboard.hears(run.topics.availability(), "online"));
    EXPECT_EQ(dashboard.heardOn("homeassistant/switch/varnok_desk/monitoring/config").size(), 1u);

    // The demo scene's shape crosses now and then: a change, then snapshots.
    ASSERT_TRUE(eventually([&] { return !dashboard.heardOn(run.topics.snapshot()).empty(); }, 120s)) << run.user.log();
    const MqttWatcher::Heard snapshot = dashboard.heardOn(run.topics.snapshot()).front();
    bool matchesAFile = false;
    // Several snapshots may be there by now. The payload must equal one of the files byte for
    // byte, so one sent half written would match none.
    for (const auto& entry : fs::directory_iterator(run.saves))
        matchesAFile = matchesAFile || fileText(entry.path()) == snapshot.payload;
    EXPECT_TRUE(matchesAFile) << "the snapshot published is not a file written whole";
    const std::vector<MqttWatcher::Heard> events = dashboard.heardOn(run.topics.event());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(nlohmann::json::parse(events.front().payload)["kind"], "change");

    // Taken on the link's thread, followed on the window's.
    dashboard.give(run.topics.setMonitoring(), "off");
    ASSERT_TRUE(eventually([&] { return dashboard.hears(run.topics.state(), "capturing"); }, 60s)) << run.user.log();
    dashboard.give(run.topics.setMonitoring(), "on");
    // The last state is compared, because "monitoring" was heard before the switch went off and
    // finding it earlier in the list would prove nothing.
    ASSERT_TRUE(eventually([&] { return dashboard.heardOn(run.topics.state()).back().payload == "monitoring"; }, 60s))
        << run.user.log();

    // SIGKILL cannot be caught, so "offline" has to come from the broker, which publishes the last
    // will when the connection breaks without a goodbye.
    program->signal(SIGKILL);
    ASSERT_TRUE(program->endedWithin(30s));
    ASSERT_TRUE(eventually([&] { return dashboard.hears(run.topics.availability(), "offline"); }, 60s));
    EXPECT_TRUE(dashboard.hears(run.topics.state(), "monitoring")) << "a killed monitor says nothing more itself";
}

TEST(ProgramMqtt, TheLoginIsRefusedOnceInTheLogAndThePasswordIsNowhereToBeSeen)
{
    // The wrong password contains the right one, so the search for kPassword below would find
    // either of them.
    MqttProgram run("not-" + std::string(MqttBroker::kPassword));
    const auto program = run.start();
    const auto refusals = [&] { return countOf(run.broker.logText(), "not authorised"); };
    // Three refusals at the broker show that the program keeps trying; its own log must still hold
    // a single line about it.
    ASSERT_TRUE(eventually([&] { return refusals() >= 3; }, 90s)) << run.user.log();
    EXPECT_FALSE(program->ended().has_value());
    EXPECT_EQ(countOf(run.user.log(), "拒絕登入"), 1u) << run.user.log();

    // Read while the process runs, as /proc has no command line for it afterwards.
    const std::string cmdline = fileText("/proc/" + std::to_string(program->pid()) + "/cmdline");
    // Without this an empty read would pass the search for the password.
    ASSERT_NE(cmdline.find("--mqtt-password-file"), std::string::npos);
    program->signal(SIGTERM);
    ASSERT_TRUE(program->endedWithin(60s));
    for (const std::string& seen : {cmdline, run.user.log(), run.settingsText(), program->errors(), program->output()})
        EXPECT_EQ(seen.find(MqttBroker::kPassword), std::string::npos) << seen;
    EXPECT_NE(run.settingsText().find("mqtt"), std::string::npos) << "the broker is remembered, its password not";
}

bool endedNormally(ChildProcess& program)
{
    // No status means still running after a minute. A death by signal fails WIFEXITED, which must
    // hold before WEXITSTATUS means anything.
    const std::optional<int> status = program.endedWithin(std::chrono::seconds(60));
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(ProgramMqtt, ThePasswordFileLogsInEachStartAndOneBrokenSinceIsALogLineNotAnEnd)
{
    MqttProgram run;
    const ProgramHome& user = run.user;
    const fs::path& password = run.passwordFile;
    const std::string url = run.url();
    const std::string connected = "已連線到 MQTT 伺服器 " + url;
    {
        const auto program = user.start({"--camera", "demo", "--start", "--mqtt", url, "--mqtt-name", "front-door",
                                         "--mqtt-password-file", password.string()});
        EXPECT_TRUE(user.logged(connected));
        program->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*program)) << program->errors();
    }
    {
        // No MQTT options here: broker, name and password file have to come from the settings. The
        // log spans both starts, hence a count of 2.
        const auto program = user.start({"--camera", "demo", "--start"}, "second");
        EXPECT_TRUE(user.logged(connected, 2)) << "remembered";
        program->signal(SIGTERM);
        EXPECT_TRUE(endedNormally(*program)) << program->errors();
    }
    // The content stays right; the added group permission alone makes the program refuse the file.
    fs::permissions(password, fs::perms::group_read, fs::perm_options::add);
    const auto program = user.start({"--camera", "demo", "--start"}, "third");
    EXPECT_TRUE(user.logged("拒絕登入")) << "it tries without the password";
    EXPECT_EQ(countOf(user.log(), "無法使用 MQTT 密碼檔"), 1u);
    EXPECT_FALSE(program->ended()) << "and goes on watching";
    program->signal(SIGTERM);
    EXPECT_TRUE(endedNormally(*program)) << program->errors();

    const std::string settings = run.settingsText();
    EXPECT_NE(settings.find("\npasswordFile=" + password.string() + "\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find(MqttBroker::kPassword), std::string::npos) << settings;
    EXPECT_EQ(user.log().find(MqttBroker::kPassword), std::string::npos);
}

}  // namespace
}  // namespace varnok::test
