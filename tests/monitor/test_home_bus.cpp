// What the monitor tells a home-automation system over a real broker, what
// it does at its commands, and how often its alerts go.
#include "alert/MqttLink.h"
#include "monitor/LogMessages.h"
#include "support/Eventually.h"
#include "support/MonitoringFixture.h"
#include "support/MqttBroker.h"
#include "support/MqttWatcher.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace varnok::test {
namespace {

using namespace std::chrono_literals;

// Monitoring a camera into a folder of its own, with the bus on a real
// broker and someone listening there.
struct BusRun : Monitoring {
    // The order of these members matters: the broker and saves are built from the folder's path,
    // and destruction runs backwards, so the watcher and the link are gone before the broker, and
    // the folder goes after all of them.
    TempFolder folder;
    MqttBroker broker{folder.path() / "broker"};
    // Kept beside the broker's own directory, so that a listing of saves meets nothing the broker
    // writes.
    fs::path saves = folder.path() / "saves";
    MqttTopics topics{"desk"};
    std::unique_ptr<MqttLink> link;
    std::unique_ptr<MqttWatcher> watcher;

    // The broker has to run before its port is handed on, and the watcher is created ahead of the
    // link so that it is there for the link's first messages. A constructor cannot use ASSERT, so
    // a broker that fails to start is reported and the set-up carries on.
    BusRun()
    {
        fs::create_directory(saves);
        form->useSaveFolder(saves.string());
        // The snapshot interval in milliseconds, which the snapshot timer takes over when a change
        // starts a series.
        form->Edit7.setText("500");
        EXPECT_TRUE(broker.start());
        watcher = std::make_unique<MqttWatcher>(broker.port(), "varnok/#", "dashboard", true);
        // "desk" must be the name topics was built with, or the tests would wait on topics the
        // link does not use.
        link = std::make_unique<MqttLink>(
            MqttSettings{false, "127.0.0.1", broker.port(), MqttBroker::kUser, MqttBroker::kPassword, "desk", "1"},
            MqttLink::Timing{50ms, 400ms, std::chrono::seconds(5), 2000ms}, form->busWaiting());
        form->useHomeBus(link.get());
    }
    // The form belongs to the base and outlives the link, to which it was given a bare pointer.
    // Detaching comes first, so that the form is never left with a pointer to a destroyed link.
    ~BusRun()
    {
        form->useHomeBus(nullptr);
        link.reset();
    }
    bool heardState(const std::string& state)
    {
        return waitFor([&] { return watcher->hears(topics.state(), state); }, 60s);
    }
    // A payload that is not valid JSON makes parse throw, which gtest reports as a failure of the
    // test that asked.
    std::vector<nlohmann::json> events() const
    {
        std::vector<nlohmann::json> parsed;
        for (const MqttWatcher::Heard& heard : watcher->heardOn(topics.event()))
            parsed.push_back(nlohmann::json::parse(heard.payload));
        return parsed;
    }
    // A directory is listed in no particular order, so callers compare sets, count, or first make
    // sure there is exactly one file.
    std::vector<fs::path> snapshots() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(saves))
            if (entry.path().extension() == ".jpg")
                found.push_back(entry.path());
        return found;
    }
    // Returns once the reference picture has been sampled. The ASSERT leaves this helper but not
    // the calling test, which goes on to its own check of the state.
    void monitorQuietRoom()
    {
        tickMonitoring(true);
        ASSERT_GE(whenLogged(kSampled, 7000), 0);
    }
};

TEST(HomeBus, StateEventsAndEverySnapshotReachTheBrokerAsTheFilesAre)
{
    BusRun run;
    ASSERT_TRUE(run.heardState("capturing"));
    run.monitorQuietRoom();
    ASSERT_TRUE(run.heardState("monitoring"));
    run.form->runEvent([&] { run.form->CheckBox3.setChecked(true); });
    // Leaves time for a quiet measurement. Until there has been one, a change arms nothing and no
    // snapshots would start.
    run.clock.advance(700);
    run.level = 40;
    run.clock.advance(3000);
    run.level = 100;  // the series ends with the change
    // Timer6 drives the series, so the files are listed after it has stopped. At 500 ms over about
    // 3 s there should be around six, well above the three required below.
    ASSERT_TRUE(run.waitFor([&] { return !run.form->Timer6.enabled(); }, 60s));
    const std::vector<fs::path> written = run.snapshots();
    ASSERT_GT(written.size(), 2u);

    // Only the latest snapshot is kept for the broker, so a burst may go as
    // its last one; whatever goes is a file written whole, the newest last.
    std::string newest;
    // Events and images arrive separately, so each try parses the events anew, takes the last
    // snapshot event from the back and reads the file it names. With no such event yet, or an
    // empty file, newest stays empty and the wait goes on instead of matching an empty payload.
    ASSERT_TRUE(run.waitFor(
        [&] {
            const std::vector<nlohmann::json> told = run.events();
            const auto last = std::find_if(told.rbegin(), told.rend(),
                                           [](const nlohmann::json& event) { return event["kind"] == "snapshot"; });
            newest = last == told.rend() ? "" : fileText(last->at("file").get<std::string>());
            return !newest.empty() && run.watcher->hears(run.topics.snapshot(), newest);
        },
        60s));
    // Compared by content: a payload has to equal the whole of some file, so a truncated image
    // would match none.
    std::set<std::string> files;
    for (const fs::path& path : written)
        files.insert(fileText(path));
    for (const MqttWatcher::Heard& heard : run.watcher->heardOn(run.topics.snapshot()))
        EXPECT_EQ(files.count(heard.payload), 1u) << "a snapshot published that is no file";

    const std::vector<nlohmann::json> events = run.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["kind"], "change");
    EXPECT_GE(events[0]["score"].get<int>(), run.form->state.ScoreThreshold);
    EXPECT_EQ(events[0]["scoreThreshold"], run.form->state.ScoreThreshold);
    EXPECT_EQ(events[0]["productThreshold"], run.form->state.ProductThreshold);
    // Images may be skipped but events may not: the paths told and the paths on disk must be the
    // same set, with none missing and none extra.
    std::set<std::string> toldFiles;
    for (const nlohmann::json& event : events)
        if (event["kind"] == "snapshot")
            toldFiles.insert(event["file"].get<std::string>());
    std::set<std::string> names;
    for (const fs::path& path : written)
        names.insert(path.string());
    EXPECT_EQ(toldFiles, names);

    run.pressStartStop();
    EXPECT_TRUE(run.heardState("off"));
}

TEST(HomeBus, CommandsWorkTheWindowsOwnControls)
{
    BusRun run;
    run.monitorQuietRoom();
    ASSERT_TRUE(run.heardState("monitoring"));
    run.watcher->give(run.topics.setMonitoring(), "off");
    ASSERT_TRUE(run.heardState("capturing"));
    EXPECT_FALSE(run.form->CheckBox2.checked());
    run.watcher->give(run.topics.setMonitoring(), "on");
    ASSERT_TRUE(run.heardState("monitoring"));
    EXPECT_TRUE(run.form->CheckBox2.checked());

    // An empty payload is enough for this command, and no recording mode is ticked, so the single
    // file found below can only come from it.
    run.watcher->give(run.topics.setSnapshot(), "");
    ASSERT_TRUE(run.waitFor([&] { return !run.watcher->heardOn(run.topics.snapshot()).empty(); }, 60s));
    ASSERT_EQ(run.snapshots().size(), 1u);
    EXPECT_EQ(run.watcher->heardOn(run.topics.snapshot()).back().payload, fileText(run.snapshots()[0]));

    run.pressStartStop();
    ASSERT_TRUE(run.heardState("off"));
    // With the camera stopped both commands are refused with a log line. The snapshot command goes
    // first, so once the monitoring refusal is logged the other is expected to be there too and
    // needs no wait of its own.
    run.watcher->give(run.topics.setSnapshot(), "");
    run.watcher->give(run.topics.setMonitoring(), "on");
    ASSERT_TRUE(run.waitFor(
        [&] { return countOf(run.form->Memo1.text(), std::string(logtext::kNoMonitoringWithoutCamera)) == 1; }, 60s));
    EXPECT_EQ(countOf(run.form->Memo1.text(), std::string(logtext::kNoSnapshotWithoutCamera)), 1u);
    EXPECT_EQ(run.snapshots().size(), 1u);
}

// What the broker's thread receives is posted to the window's thread and
// followed there at once, and a state a handler changed goes out after it:
// no timer of the form elapses meanwhile.
TEST(HomeBus, ACommandIsFollowedAndTheStateToldWithoutATimerTick)
{
    BusRun run;
    run.monitorQuietRoom();
    ASSERT_TRUE(run.heardState("monitoring"));
    const std::int64_t stopped = run.clock.nowMs();

    run.watcher->give(run.topics.setMonitoring(), "off");
    // runPosted runs what the broker's thread has posted without moving virtual time, so this loop
    // cannot make a form timer elapse.
    ASSERT_TRUE(eventually([&] {
        run.clock.runPosted();
        return !run.form->CheckBox2.checked();
    }));
    // This wait only watches the broker; the loop runs no further posted work for the form.
    EXPECT_TRUE(eventually([&] { return run.watcher->hears(run.topics.state(), "capturing"); }));

    run.pressStartStop();
    EXPECT_TRUE(eventually([&] { return run.watcher->hears(run.topics.state(), "off"); }));
    EXPECT_EQ(run.clock.nowMs(), stopped) << "the virtual clock stood still";
}

TEST(HomeBus, ABrokerRestartedMidRunGetsTheEventsItMissed)
{
    BusRun run;
    run.monitorQuietRoom();
    ASSERT_TRUE(run.heardState("monitoring"));
    run.broker.stop();
    // Waiting for the log to report the lost connection makes sure that the change below falls
    // within the outage.
    ASSERT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), "的連線中斷") == 1; }, 60s));
    run.level = 40;  // changes while the broker is away
    ASSERT_TRUE(run.waitFor([&] { return run.form->state.ChangeScore >= run.form->state.ScoreThreshold; }, 60s));
    run.clock.advance(2000);
    run.level = 100;
    run.clock.advance(2000);
    ASSERT_TRUE(run.broker.start());
    // The first of the two lines comes from the original connection, the second from the
    // reconnection. The link was given its port once, so the broker must come back on the same
    // one.
    ASSERT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), "已連線到 MQTT 伺服器") == 2; }, 60s));
    ASSERT_TRUE(run.waitFor([&] { return !run.events().empty(); }, 60s));
    EXPECT_EQ(run.events()[0]["kind"], "change");
    EXPECT_EQ(countOf(run.form->Memo1.text(), "的連線中斷"), 1u);
}

TEST(HomeBus, ABrokerThatStopsAnsweringHoldsNothingTheMonitorDoes)
{
    BusRun run;
    run.monitorQuietRoom();
    ASSERT_TRUE(run.heardState("monitoring"));
    run.broker.freeze();
    run.form->runEvent([&] { run.form->CheckBox3.setChecked(true); });
    run.clock.advance(700);
    run.level = 40;
    // Five files have to be written while the broker is frozen, so saving must not wait for the
    // link.
    ASSERT_TRUE(run.waitFor([&] { return run.snapshots().size() >= 5; }, 120s)) << run.form->Memo1.text();
    // Monitoring ends during the freeze, so the state that follows can be heard only after the
    // thaw.
    run.tickMonitoring(false);
    run.level = 100;
    EXPECT_TRUE(run.waitFor([&] { return countOf(run.form->Memo1.text(), "的連線中斷") == 1; }, 120s));
    run.broker.thaw();
    EXPECT_TRUE(run.heardState("capturing"));
}

// A change goes once per cooldown; files always.
TEST(MonitorAlertCooldown, ChangesAndWarningsGoOncePerCooldownAndEverySnapshotIsTold)
{
    // No broker is needed here: the events are read from the fixture's hook, whose first field is
    // the kind.
    Monitoring run;
    TempFolder folder;
    run.form->useSaveFolder(folder.path().string());
    run.form->Edit7.setText("500");
    run.form->coolAlerts(60);
    run.tickMonitoring(true);
    ASSERT_GE(run.whenLogged(kSampled, 7000), 0);
    run.form->runEvent([&] {
        run.form->CheckBox3.setChecked(true);
        run.form->CheckBox1.setChecked(true);
    });
    run.clock.advance(700);
    run.level = 40;
    run.clock.advance(10000);
    EXPECT_EQ(run.messenger.started.size(), 1u);
    run.form->runEvent([&] { run.form->CheckBox1.setChecked(true); });  // armed again at once: still cooling
    run.clock.advance(10000);
    // The tick is used up even though the cooldown held the warning back.
    EXPECT_FALSE(run.form->CheckBox1.checked());
    EXPECT_EQ(run.messenger.started.size(), 1u);
    run.clock.advance(45000);  // 65 s since the first
    // A change event went at 60 s, yet a warning at 65 s must still go: warnings cool from the
    // last warning, not from the last change event.
    run.form->runEvent([&] { run.form->CheckBox1.setChecked(true); });
    run.clock.advance(1000);
    EXPECT_EQ(run.messenger.started.size(), 2u);
    run.clock.advance(60000);

    std::size_t changes = 0;
    std::size_t snapshots = 0;
    for (const std::vector<std::string>& event : run.hook.told) {
        changes += event[0] == "change";
        snapshots += event[0] == "snapshot";
    }
    // The level stays at 40 for 10 + 10 + 45 + 1 + 60 = 126 s, long enough for the third change
    // event but not a fourth. At two a second that also makes about 250 snapshots, hence the bound
    // of 200.
    EXPECT_EQ(changes, 3u);  // at 0, 60 and 120 s
    EXPECT_GT(snapshots, 200u);
}

}  // namespace
}  // namespace varnok::test
