/*
 * Runs MqttLink against a test broker on this machine, with MqttWatcher clients listening and
 * publishing on the other side. The fixture starts a broker for each of its tests, and
 * connectedLink() waits until the link's Connected note has come. Notes and commands are taken out
 * of the link, so the tests gather them in vectors and look there, polling with eventually()
 * because the link works in the background. Some tests stop, freeze or restart the broker in
 * between to see what the link keeps, drops and reports.
 */
#include "alert/MqttLink.h"
#include "support/MqttBroker.h"
#include "support/MqttWatcher.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace varnok {
namespace {

using test::eventually;
using test::MqttBroker;
using test::MqttWatcher;

constexpr const char* kName = "hall";

// Short waits, so that a test sees several retries and a quick goodbye.
MqttLink::Timing quick()
{
    return {std::chrono::milliseconds(50), std::chrono::milliseconds(400), std::chrono::seconds(5),
            std::chrono::milliseconds(2000)};
}

// Calls that waited on the broker would be held for seconds (its keep-alive
// is 5 s); the link's own take microseconds. The bound is far from both, so
// that a loaded machine does not fail it.
constexpr auto kHeldAtMost = std::chrono::seconds(1);

// Takes the link's new notes into `notes`; whether one of them is of the kind.
bool noted(MqttLink& link, std::vector<BusNote>& notes, BusNote::Kind kind)
{
    for (BusNote& note : link.takeNotes())
        notes.push_back(std::move(note));
    // Searches the notes gathered earlier as well, so a kind seen once stays true on later calls.
    // A test that waits for a second note of a kind has to count them.
    return std::any_of(notes.begin(), notes.end(), [kind](const BusNote& note) { return note.kind == kind; });
}

class MqttLinkTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test's body from running without a broker.
    void SetUp() override { ASSERT_TRUE(broker.start()); }

    MqttSettings settings(std::string password = MqttBroker::kPassword) const
    {
        // The last value is the version that the discovery messages show as sw_version.
        return {false, "127.0.0.1", broker.port(), MqttBroker::kUser, std::move(password), kName, "9.9"};
    }
    std::unique_ptr<MqttLink> connectedLink()
    {
        // Counts begin anew with each link made here; notes gathered from an earlier link are
        // gone.
        notes.clear();
        auto link = std::make_unique<MqttLink>(settings(), quick());
        EXPECT_TRUE(eventually([&] { return hasNote(*link, BusNote::Kind::Connected); }));
        return link;
    }
    bool hasNote(MqttLink& link, BusNote::Kind kind) { return noted(link, notes, kind); }
    long count(BusNote::Kind kind) const
    {
        return std::count_if(notes.begin(), notes.end(), [kind](const BusNote& note) { return note.kind == kind; });
    }

    MqttTopics topics{kName};
    // A folder named after the running test keeps the brokers of different tests apart.
    MqttBroker broker{std::filesystem::path(::testing::TempDir()) /
                      ("broker-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))};
    std::vector<BusNote> notes;
};

// The product is twice the score, so that a mix-up of the two fields would show. The empty file
// name is expected as null in the JSON.
MonitorEvent changeEvent(int score)
{
    return {"change", "2026-12-17(10-00-00)", "", score, score * 2, 12, 24};
}

TEST_F(MqttLinkTest, ALaterSubscriberFindsTheStateAvailabilityAndDiscoveryKept)
{
    auto link = connectedLink();
    link->publishState("monitoring");
    MqttWatcher early(broker.port(), "varnok/#", "early");
    // Once the early watcher has heard the state, the broker has it; what the late one hears after
    // that was kept for it.
    ASSERT_TRUE(eventually([&] { return early.hears(topics.state(), "monitoring"); }));

    MqttWatcher late(broker.port(), "#", "late");
    ASSERT_TRUE(eventually([&] { return late.hears(topics.state(), "monitoring"); }));
    EXPECT_TRUE(late.hears(topics.availability(), "online"));
    std::vector<std::string> configs;
    for (const MqttWatcher::Heard& heard : late.heard()) {
        if (!heard.topic.starts_with("homeassistant/"))
            continue;
        // A broker sets this flag on messages it kept from before the subscription, which proves
        // that the discovery messages outlast their sending.
        EXPECT_TRUE(heard.retained) << heard.topic;
        configs.push_back(heard.topic);
        const nlohmann::json config = nlohmann::json::parse(heard.payload);
        EXPECT_EQ(config["availability_topic"], "varnok/hall/availability");
        EXPECT_EQ(config["device"]["identifiers"][0], "varnok_hall");
        EXPECT_EQ(config["device"]["sw_version"], "9.9");
        if (heard.topic.find("/switch/") != std::string::npos) {
            EXPECT_EQ(config["command_topic"], "varnok/hall/set/monitoring");
            EXPECT_EQ(config["state_topic"], "varnok/hall/state");
        } else if (heard.topic.find("/camera/") != std::string::npos) {
            EXPECT_EQ(config["topic"], "varnok/hall/snapshot");
        } else {
            // What is neither switch nor camera is the motion sensor, which goes on with the event
            // kind "change".
            EXPECT_EQ(config["device_class"], "motion");
            EXPECT_EQ(config["state_topic"], "varnok/hall/event");
            EXPECT_EQ(config["payload_on"], "change");
        }
    }
    // Kept messages may come in any order across topics, so the names are sorted before they are
    // compared.
    std::sort(configs.begin(), configs.end());
    EXPECT_EQ(configs, (std::vector<std::string>{"homeassistant/binary_sensor/varnok_hall/motion/config",
                                                 "homeassistant/camera/varnok_hall/snapshot/config",
                                                 "homeassistant/switch/varnok_hall/monitoring/config"}));
}

TEST_F(MqttLinkTest, EventsArriveInOrderAsJsonAndTheSnapshotByteForByte)
{
    // Listens before the link sends anything, because events are not retained and a later
    // subscriber would miss them.
    MqttWatcher watcher(broker.port(), "varnok/#");
    auto link = connectedLink();
    for (int score = 1; score <= 30; ++score)
        link->publishEvent(changeEvent(score));
    link->publishEvent({"snapshot", "2026-12-17(10-00-01)", "/home/me/2026-12-17(10-00-01).jpg", 30, 60, 12, 24});
    // The link has to pass the bytes on without reading them as a picture. The pattern shifts by
    // one every 256 bytes (byte 0 is 0, byte 256 is 1), so a lost or repeated block shows, and its
    // zeros would cut short anything treated as a C string.
    std::vector<std::uint8_t> jpeg(70000);
    for (std::size_t i = 0; i < jpeg.size(); ++i)
        jpeg[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    link->publishSnapshot(std::make_shared<const std::vector<std::uint8_t>>(jpeg));

    // Thirty changes and the one snapshot event; the picture itself goes to a topic of its own.
    ASSERT_TRUE(eventually([&] { return watcher.heardOn(topics.event()).size() == 31; }));
    const std::vector<MqttWatcher::Heard> events = watcher.heardOn(topics.event());
    for (int i = 0; i < 30; ++i) {
        const nlohmann::json event = nlohmann::json::parse(events[i].payload);
        EXPECT_EQ(event["kind"], "change");
        EXPECT_EQ(event["score"], i + 1);
        EXPECT_EQ(event["product"], 2 * (i + 1));
        EXPECT_EQ(event["scoreThreshold"], 12);
        EXPECT_TRUE(event["file"].is_null());
        EXPECT_FALSE(events[i].retained);
    }
    EXPECT_EQ(nlohmann::json::parse(events[30].payload)["file"], "/home/me/2026-12-17(10-00-01).jpg");
    ASSERT_TRUE(eventually([&] { return !watcher.heardOn(topics.snapshot()).empty(); }));
    EXPECT_EQ(watcher.heardOn(topics.snapshot()).back().payload, std::string(jpeg.begin(), jpeg.end()));
}

TEST_F(MqttLinkTest, CommandsArriveInOrderAndARetainedOneIsNotCarriedOut)
{
    auto link = connectedLink();
    MqttWatcher watcher(broker.port(), "varnok/#");
    watcher.give(topics.setMonitoring(), "on", true);  // left behind, as a careless dashboard might
    watcher.give(topics.setMonitoring(), "off");
    watcher.give(topics.setSnapshot(), "");
    watcher.give(topics.setMonitoring(), "ON");
    watcher.give(topics.setMonitoring(), "maybe");
    std::vector<BusCommand> commands;
    ASSERT_TRUE(eventually([&] {
        for (BusCommand command : link->takeCommands())
            commands.push_back(command);
        return commands.size() >= 4;
    }));
    // Five messages make four commands. The first reaches a link that is already subscribed, so it
    // counts as live although the broker also keeps it; "ON" is read like "on", and "maybe" is
    // passed over.
    EXPECT_EQ(commands, (std::vector<BusCommand>{BusCommand::MonitoringOn, BusCommand::MonitoringOff,
                                                 BusCommand::SnapshotNow, BusCommand::MonitoringOn}));

    // The retained one is what a new connection finds first: still not a command.
    link.reset();
    auto again = connectedLink();
    // A live command marks the end of the wait: had the kept "on" been carried out, it would stand
    // before this one in `later`.
    watcher.give(topics.setSnapshot(), "now");
    std::vector<BusCommand> later;
    ASSERT_TRUE(eventually([&] {
        for (BusCommand command : again->takeCommands())
            later.push_back(command);
        return !later.empty();
    }));
    EXPECT_EQ(later, std::vector<BusCommand>{BusCommand::SnapshotNow});
}

TEST_F(MqttLinkTest, AWrongPasswordIsToldOnceAndTriedAgainAndAgain)
{
    MqttLink link(settings("wrong"), quick());
    ASSERT_TRUE(eventually([&] { return hasNote(link, BusNote::Kind::Refused); }));
    // Each try is a connection the broker logs; wait for several.
    const auto tries = [this] {
        const std::string log = broker.logText();
        std::size_t found = 0;
        // Counts the refusals in the broker's log, moving on one character after each find.
        for (std::size_t at = log.find("not authorised"); at != std::string::npos; at = log.find("not authorised", at + 1))
            ++found;
        return found;
    };
    ASSERT_TRUE(eventually([&] { return tries() >= 4; }));
    // Called for taking the notes that came with the later tries, so that the counts below cover
    // them too.
    hasNote(link, BusNote::Kind::Refused);
    EXPECT_EQ(count(BusNote::Kind::Refused), 1);
    EXPECT_EQ(notes.size(), 1u);
    // The note names the user and the broker, and the next check makes sure that the password is
    // not in its text.
    EXPECT_EQ(notes[0].broker, "mqtt://varnok@127.0.0.1:" + std::to_string(broker.port()));
    EXPECT_EQ(notes[0].detail.find("wrong"), std::string::npos);
}

TEST_F(MqttLinkTest, EventsWhileTheBrokerIsDownAreKeptTheLastHundredAndSentOnReturn)
{
    {
        // Leaves a session named "keeper" at the broker, which holds events for it while it is
        // away. The watcher of the same name below picks it up, so events sent before it is back
        // are not missed.
        MqttWatcher persistent(broker.port(), "varnok/hall/event", "keeper", true);
    }
    auto link = connectedLink();
    link->publishEvent(changeEvent(1));
    broker.stop();
    // Waiting for the loss makes sure that the events below are published without a connection.
    ASSERT_TRUE(eventually([&] { return hasNote(*link, BusNote::Kind::Lost); }));
    auto longest = std::chrono::steady_clock::duration::zero();
    for (int score = 2; score <= 151; ++score) {
        const auto before = std::chrono::steady_clock::now();
        link->publishEvent(changeEvent(score));
        // The states sent in between must take none of the places kept for events: a hundred
        // events are still expected.
        link->publishState("monitoring");
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
    }
    EXPECT_LT(longest, kHeldAtMost);
    ASSERT_TRUE(broker.start());
    MqttWatcher keeper(broker.port(), "varnok/hall/event", "keeper", true);
    // The first Connected note is still in `notes`, so hasNote() is true from the start. It is
    // called to take new notes and has to stand before the count, which tells the second
    // connection from the first.
    ASSERT_TRUE(eventually([&] { return hasNote(*link, BusNote::Kind::Connected) && count(BusNote::Kind::Connected) == 2; }));
    ASSERT_TRUE(eventually([&] {
        const auto heard = keeper.heardOn(topics.event());
        return !heard.empty() && nlohmann::json::parse(heard.back().payload)["score"] == 151;
    }));
    std::vector<int> scores;
    for (const MqttWatcher::Heard& heard : keeper.heardOn(topics.event()))
        scores.push_back(nlohmann::json::parse(heard.payload)["score"]);
    // The first went out before the loss; of the 150 after it, the newest 100.
    std::vector<int> expected{1};
    // The events 2 to 51 gave way to newer ones: 151 - 100 + 1 = 52.
    for (int score = 52; score <= 151; ++score)
        expected.push_back(score);
    // An event may be delivered twice around a lost connection, so equal neighbours count as one.
    // A gap or a wrong order still fails the comparison.
    scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
    EXPECT_EQ(scores, expected);
    hasNote(*link, BusNote::Kind::Dropped);
    EXPECT_EQ(count(BusNote::Kind::Lost), 1);
    // One note stands for all fifty events dropped.
    ASSERT_EQ(count(BusNote::Kind::Dropped), 1);
}

TEST_F(MqttLinkTest, ABrokerThatStopsAnsweringHoldsNoCallAndNotTheEnd)
{
    auto link = connectedLink();
    broker.freeze();
    auto longest = std::chrono::steady_clock::duration::zero();
    // Keeps the longest single call, since an average over hundreds of calls would hide one that
    // waited.
    const auto timed = [&longest](const std::function<void()>& call) {
        const auto before = std::chrono::steady_clock::now();
        call();
        longest = std::max(longest, std::chrono::steady_clock::now() - before);
    };
    for (int score = 1; score <= 200; ++score) {
        timed([&] { link->publishEvent(changeEvent(score)); });
        // Over the loop the pictures come to 2,000,000 bytes that the frozen broker does not read.
        timed([&] { link->publishSnapshot(std::make_shared<const std::vector<std::uint8_t>>(10000, 1)); });
        timed([&] { link->takeCommands(); });
        timed([&] { link->takeNotes(); });
    }
    EXPECT_LT(longest, kHeldAtMost);
    // The keep-alive finds the broker gone.
    ASSERT_TRUE(eventually([&] { return hasNote(*link, BusNote::Kind::Lost); }));
    link.reset();  // says goodbye to nobody, within its time
    broker.thaw();
}

TEST_F(MqttLinkTest, AClosingLinkLeavesStateOffAndAvailabilityOffline)
{
    auto link = connectedLink();
    link->publishState("monitoring");
    MqttWatcher watcher(broker.port(), "varnok/#");
    // Seen first, so that the "off" checked at the end is known to replace a running state.
    ASSERT_TRUE(eventually([&] { return watcher.hears(topics.state(), "monitoring"); }));
    link.reset();
    ASSERT_TRUE(eventually([&] { return watcher.hears(topics.availability(), "offline"); }));
    // Checked without a wait of its own: "off" has to arrive before "offline".
    EXPECT_TRUE(watcher.hears(topics.state(), "off"));
}

TEST_F(MqttLinkTest, TwoMonitorsOfOneNameDoNotTakeEachOthersConnection)
{
    auto first = connectedLink();
    // An MQTT broker closes the older connection when a client identifier comes a second time, so
    // two links sharing one would keep throwing each other out.
    auto second = connectedLink();
    MqttWatcher watcher(broker.port(), "varnok/#");
    first->publishEvent(changeEvent(1));
    second->publishEvent(changeEvent(2));
    first->publishEvent(changeEvent(3));
    ASSERT_TRUE(eventually([&] { return watcher.heardOn(topics.event()).size() >= 3; }));
    // Notes are taken from the links here, after all three events arrived, so a loss at any time
    // before would show.
    EXPECT_FALSE(hasNote(*first, BusNote::Kind::Lost));
    EXPECT_FALSE(hasNote(*second, BusNote::Kind::Lost));
}

// mqtts: the system's certificate authorities, here the test's own one
// added to them through OpenSSL's usual variable.
TEST(MqttLinkTls, ConnectsWithTheSystemsAuthoritiesAndRefusesAnUntrustedBroker)
{
    MqttBroker broker(std::filesystem::path(::testing::TempDir()) / "broker-tls", MqttBroker::Transport::Tls);
    ASSERT_TRUE(broker.start());
    MqttSettings settings{true, "localhost", broker.port(), MqttBroker::kUser, MqttBroker::kPassword, "tls", "1"};
    std::vector<BusNote> notes;
    {
        // The test's authority is not known yet, so the connection has to fail, and the note has
        // to say that TLS was the cause.
        MqttLink untrusted(settings, quick());
        ASSERT_TRUE(eventually([&] { return noted(untrusted, notes, BusNote::Kind::Failed); }));
        EXPECT_NE(notes.back().detail.find("TLS"), std::string::npos) << notes.back().detail;
    }
    // Without this the notes of the first link would be searched again along with the new ones.
    notes.clear();
    setenv("SSL_CERT_FILE", broker.caFile().c_str(), 1);
    MqttLink trusted(settings, quick());
    EXPECT_TRUE(eventually([&] { return noted(trusted, notes, BusNote::Kind::Connected); }));
    // The EXPECT above lets the test reach this line even when connecting failed, so the variable
    // does not stay set for later tests.
    unsetenv("SSL_CERT_FILE");
}

}  // namespace
}  // namespace varnok
