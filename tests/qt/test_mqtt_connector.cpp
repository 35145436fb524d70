// The MQTT link as the preferences ask for it: made, replaced and dropped
// as the choice changes, with the password from its file. The keyring's
// part is in test_mqtt_keyring.cpp, on a bus of its own.
#include "alert/MqttTopics.h"
#include "monitor/LogMessages.h"
#include "support/Command.h"
#include "support/FormFixture.h"
#include "support/Eventually.h"
#include "support/MadeLinks.h"
#include "support/MqttBroker.h"
#include "support/MqttWatcher.h"
#include "support/VideoFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace varnok::test {
namespace {

// A password file only its owner reads, as the connector wants it.
fs::path passwordFileIn(const TempFolder& folder)
{
    const fs::path file = folder.path() / "mqtt-password";
    // The line break at the end belongs to the file and not to the password: the links are
    // expected to get the text without it.
    saveText(file, "s3cret-in-file\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    return file;
}

TEST(MqttConnector, TheLinkFollowsTheChoiceAndOnlyAChangeMakesANewOne)
{
    FormFixture fx;
    MadeLinks links;
    MqttConnector connector(*fx.form, "9.9", links.maker());
    // A choice holds the address, the name and the password file, in that order; here all are
    // empty.
    connector.follow({});
    EXPECT_TRUE(links.made.empty()) << "no address, no link";

    connector.follow({"mqtt://broker.lan", "front-door", ""});
    ASSERT_EQ(links.made.size(), 1u);
    const MqttSettings& first = links.made.back();
    EXPECT_FALSE(first.tls);
    EXPECT_EQ(first.host, "broker.lan");
    // The address names no port, so this is the usual one for mqtt.
    EXPECT_EQ(first.port, 1883);
    EXPECT_EQ(first.user, "");
    EXPECT_EQ(first.password, "");
    EXPECT_EQ(first.name, "front-door");
    EXPECT_EQ(first.version, "9.9");
    EXPECT_EQ(connector.passwordPlace(), MqttConnector::PasswordPlace::NoUser);
    connector.follow({"mqtt://broker.lan", "front-door", ""});
    EXPECT_EQ(links.made.size(), 1u) << "the choice in effect again is no change";

    connector.follow({"mqtts://broker.lan:8884", "", ""});
    ASSERT_EQ(links.made.size(), 2u);
    EXPECT_TRUE(links.made.back().tls);
    EXPECT_EQ(links.made.back().port, 8884);
    EXPECT_EQ(links.made.back().name, defaultMqttName()) << "no name is the host's";
    // A replaced link takes its leave in the background, so the number alive is certain only after
    // this wait.
    ASSERT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
    EXPECT_EQ(links.alive(), 1) << "the old link is gone";

    connector.follow({});
    ASSERT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
    EXPECT_EQ(links.alive(), 0) << "an empty address turns MQTT off";
    connector.follow({"mqtt://broker.lan", "", ""});
    // Stopping must end the link just as an empty address does, hence the same wait and count.
    connector.stop();
    ASSERT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
    EXPECT_EQ(links.alive(), 0);
}

TEST(MqttConnector, APasswordFileWinsAndOneThatGoesWrongIsOneLogLineAndNoPassword)
{
    TempFolder folder;
    const fs::path file = passwordFileIn(folder);
    FormFixture fx;
    MadeLinks links;
    MqttConnector connector(*fx.form, "9.9", links.maker());

    connector.follow({"mqtt://guard@broker.lan", "", file.string()});
    ASSERT_EQ(links.made.size(), 1u) << "made at once: the keyring is not asked";
    EXPECT_EQ(links.made.back().user, "guard");
    EXPECT_EQ(links.made.back().password, "s3cret-in-file");
    EXPECT_EQ(connector.passwordPlace(), MqttConnector::PasswordPlace::File);

    // Others than the owner may now read the file, and that alone makes the connector refuse it.
    fs::permissions(file, fs::perms::group_read, fs::perm_options::add);
    // The name changes to gate because the same choice again would make no new link, and the file
    // would not be looked at.
    connector.follow({"mqtt://guard@broker.lan", "gate", file.string()});
    ASSERT_EQ(links.made.size(), 2u) << "monitoring goes on, without the password";
    EXPECT_EQ(links.made.back().password, "");
    const std::string log = fx.form->Memo1.text();
    EXPECT_EQ(countOf(log, "無法使用 MQTT 密碼檔"), 1u) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
}

TEST(MqttConnector, APasswordFileWithNoUserInTheAddressIsOneLogLineSayingTheLoginIsAnonymous)
{
    TempFolder folder;
    const fs::path file = passwordFileIn(folder);
    FormFixture fx;
    MadeLinks links;
    MqttConnector connector(*fx.form, "9.9", links.maker());

    connector.follow({"mqtt://broker.lan:1884", "", file.string()});
    ASSERT_EQ(links.made.size(), 1u);
    EXPECT_EQ(links.made.back().user, "");
    EXPECT_EQ(links.made.back().password, "") << "a password no client would send";
    EXPECT_EQ(connector.passwordPlace(), MqttConnector::PasswordPlace::NoUser);
    // The same choice a second time, to show that the line about the anonymous login is not
    // repeated.
    connector.follow({"mqtt://broker.lan:1884", "", file.string()});
    const std::string log = fx.form->Memo1.text();
    EXPECT_EQ(log, "MQTT 伺服器位址 mqtt://broker.lan:1884 中沒有使用者，以匿名登入，不使用密碼檔\r\n\n")
        << "one line, once";

    connector.follow({"mqtt://guard@broker.lan:1884", "", file.string()});
    EXPECT_EQ(links.made.back().password, "s3cret-in-file") << "with a user, the file serves again";
    EXPECT_EQ(fx.form->Memo1.text(), log);
}

// Commands keep arriving on the links' threads while the connector replaces
// its link again and again, and while the form goes: each reaches the form
// of the moment through its link of the moment, or is dropped; none meets a
// form or a link that is gone (the sanitizer build tells).
TEST(MqttConnector, CommandsArrivingWhileTheLinkIsReplacedOrTheFormGoesAreFollowedOrDropped)
{
    TempFolder folder;
    MqttBroker broker(folder.path() / "broker");
    ASSERT_TRUE(broker.start());
    const fs::path file = folder.path() / "mqtt-password";
    saveText(file, std::string(MqttBroker::kPassword) + "\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    const std::string url = "mqtt://" + std::string(MqttBroker::kUser) + "@127.0.0.1:" + std::to_string(broker.port());
    const std::vector<std::string> names{"desk-a", "desk-b"};

    // Both are held by pointer so the test can end the connector first and the form after it,
    // while commands are still coming in.
    auto fx = std::make_unique<FormFixture>();
    // No maker is passed here, so the connector makes its real links, which talk to the broker
    // started above.
    auto connector = std::make_unique<MqttConnector>(*fx->form, "9.9");
    MqttWatcher dashboard(broker.port(), "varnok/#", "dashboard");
    std::atomic<bool> stop{false};
    // Without a camera, each snapshot command followed is one log line.
    std::thread commands([&] {
        // Commands go to both names every round, so the link just replaced and the new one are
        // both likely to have some on their way during a change.
        while (!stop) {
            for (const std::string& name : names)
                dashboard.give(MqttTopics(name).setSnapshot(), "");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // Commands arrive on the links' threads but are followed only when the clock runs what was
    // posted. This does so on the test's own thread, then counts the log lines.
    const auto followed = [&] {
        fx->clock.runPosted();
        return countOf(fx->form->Memo1.text(), std::string(logtext::kNoSnapshotWithoutCamera));
    };
    for (int round = 0; round < 20; ++round) {
        // The name alternates, desk-a in even rounds and desk-b in odd ones, so each round is a
        // change and replaces the link.
        connector->follow({url, names[round % 2], file.string()});
        // Work already posted is run before this count, so a later rise shows that commands still
        // come through after the change.
        const std::size_t before = followed();
        EXPECT_TRUE(eventually([&] { return followed() > before; })) << "round " << round;
    }
    connector.reset();
    fx->endForm();
    // Zero means nothing is left in the queue. The sender is still running at this point, so
    // commands without a connector to take them must not pile up.
    EXPECT_TRUE(eventually([&] { return fx->clock.runPosted() == 0; })) << "what came after the form is dropped";
    stop = true;
    // The thread uses the dashboard, the names and the flag by reference, so it has to end before
    // they go.
    commands.join();
    EXPECT_TRUE(MqttConnector::waitForGoodbyes(std::chrono::seconds(60)));
    fx->clock.runPosted();
}

}  // namespace
}  // namespace varnok::test
